export * from './session';
export { useAuthStore, type AuthStore } from './authStore';
export { registerRealtimeControl, type RealtimeControl } from './realtime';
export { setSignOutSteps, signOut, type SignOutStep, type SignOutSteps } from './signOut';
export { exchangeHandoffCode, registerAccount, signIn, type HandoffOutcome } from './signIn';
export {
  acceptAccountSwitch,
  declineAccountSwitch,
  useAccountSwitchStore,
  type AccountSwitchResult,
  type PendingAccountSwitch,
} from './accountSwitch';
export { followOtherTabs } from './otherTabs';
export { ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY, USER_KEY, VOICE_RESUME_KEY } from './storage';
export * from './types';
export { refreshTokenStore, setRefreshTokenStore, type RefreshTokenStore } from './refreshTokenStore';
