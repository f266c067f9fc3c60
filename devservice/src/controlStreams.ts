import type { Service } from './core/service.ts';

type Handler = (svc: Service, body: Record<string, unknown>, url: URL, parts: string[]) => unknown;

export const controlExtensions: { routes: Record<string, Handler>; stopAll(svc: Service): void } = {
  routes: {},
  stopAll() {},
};
