import { useState } from 'react';
import { useMounted } from './useMounted';

/**
 * The submit step of a dialog: while the action runs `running` is true; when it resolves the dialog closes,
 * when it rejects the dialog stays open with its inputs and can be submitted again.
 */
export function useSubmission(onClose: () => void): { running: boolean; submit: (action: () => Promise<void>) => void } {
  const mounted = useMounted();
  const [running, setRunning] = useState(false);
  const submit = (action: () => Promise<void>) => {
    setRunning(true);
    action().then(
      () => {
        if (mounted.current) onClose();
      },
      () => {
        if (mounted.current) setRunning(false);
      },
    );
  };
  return { running, submit };
}
