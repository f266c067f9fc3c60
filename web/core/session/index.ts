export * from './session';
export { useAuthStore, type AuthStore } from './authStore';
export { registerRealtimeControl, type RealtimeControl } from './realtime';
export { registerSignOutStep, LEAVE_STEPS, RESET_STEPS, type SignOutStepName } from './signOut';
export { registerAccount, requiredLegalDocuments, signIn } from './signIn';
export { exchangeHandoffCode, readHandoffParams, takeHandoffParamsFromAddress, type HandoffOutcome } from './handoff';
export { ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY, USER_KEY, VOICE_RESUME_KEY } from './storage';
export * from './types';
export { refreshTokenStore, setRefreshTokenStore, type RefreshTokenStore } from './refreshTokenStore';
