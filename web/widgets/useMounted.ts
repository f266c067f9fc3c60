import { useEffect, useRef, type RefObject } from 'react';

/** A ref that reads true while the calling view is mounted, for answers that arrive after it went away. */
export function useMounted(): RefObject<boolean> {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}
