import { isDesktopHost, invoke } from './bridge';

export async function isAutostartEnabled(): Promise<boolean> {
  if (!isDesktopHost()) return false;
  return Boolean(await invoke<boolean>('plugin:autostart|is_enabled'));
}

export async function setAutostartEnabled(on: boolean): Promise<void> {
  if (!isDesktopHost()) throw new Error('Autostart is only available in the desktop runtime.');
  await invoke(on ? 'plugin:autostart|enable' : 'plugin:autostart|disable');
}
