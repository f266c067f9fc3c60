import { lazy, Suspense } from 'react';
import { useSettingsDialogStore } from '../../core/workspace/settingsDialogStore';

const SettingsDialog = lazy(() => import('./SettingsDialog'));

/** Shows the settings dialog (loaded on first use) while a tab is asked for. */
export function SettingsHost() {
  const open = useSettingsDialogStore((state) => state.tab !== null);
  return open ? (
    <Suspense fallback={null}>
      <SettingsDialog />
    </Suspense>
  ) : null;
}
