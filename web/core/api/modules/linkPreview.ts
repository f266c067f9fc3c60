import { api } from '../client';
import type { JsonRecord } from '../records';
import { answer } from '../request';

export const linkPreviewApi = {
  /** Cancelled through the signal when the composer's text changes. */
  resolve<Preview = JsonRecord>(url: string, signal?: AbortSignal): Promise<Preview> {
    return answer(api.post('/link-previews/resolve', { url }, { signal }));
  },
};
