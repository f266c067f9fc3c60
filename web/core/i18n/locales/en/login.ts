import type { Messages } from '../../types';
import { s } from '../params';

export default {
  'login.hero.product': 'Community and voice platform',
  'login.hero.title': 'Bring your servers, friends, and voice rooms together in one desktop app.',
  'login.hero.body':
    'Use Vesmaro to reconnect with your community quickly, keep up with chats, and jump back into voice channels where you left off.',
  'login.hero.feature.security.title': 'Secure sign-in',
  'login.hero.feature.security.body': 'Your account stays protected and your session carries on smoothly.',
  'login.hero.feature.chat.title': 'Live chat',
  'login.hero.feature.chat.body': 'Messages, notifications, and server activity stay active on one screen.',
  'login.hero.feature.voice.title': 'Ready-to-go voice',
  'login.hero.feature.voice.body': 'Join voice channels, tune your devices, and start talking with your team right away.',

  'login.mode.register': 'Create account',
  'login.mode.welcomeBack': 'Welcome back',
  'login.title.register': 'Create your Vesmaro account',
  'login.title.login': 'Return to chat',
  'login.subtitle.register': 'Choose a username, build your profile, and reconnect with your community.',
  'login.subtitle.login': 'Sign in with your username or email. Your chats are waiting.',

  'login.field.username': 'Username',
  'login.field.displayName': 'Display name',
  'login.field.email': 'Email',
  'login.field.identifier': 'Username or email',
  'login.field.password': 'Password',
  'login.usernameHint': 'Use lowercase English letters, numbers, and .-_ only.',
  'login.placeholder.username': 'alex_playing',
  'login.placeholder.displayName': 'Alex',
  'login.placeholder.email': 'alex@example.com',
  'login.placeholder.identifier': 'alex_playing or alex@example.com',
  'login.placeholder.passwordRegister': 'At least 8 characters',
  'login.placeholder.passwordLogin': 'Enter your password',

  'login.legal.title': 'Agreements',
  'login.legal.subtitle': 'You must accept every current agreement to finish registration.',
  'login.legal.loading': 'Loading agreements...',
  'login.legal.version': (p) => `Version: ${s(p.value)}`,
  'login.legal.open': 'Open text',

  'login.error.legalUnavailable': 'Agreements could not be loaded.',
  'login.error.legalLoadingRetry': 'Please try again while the agreements are loading.',
  'login.error.legalAcceptanceRequired': 'You must accept every current agreement to complete registration.',
  'login.error.generic': 'Something went wrong.',

  'login.submit.loading': 'Continuing...',
  'login.submit.register': 'Create account',
  'login.submit.login': 'Sign in',
  'login.switch.registerPrefix': "Don't have an account yet? ",
  'login.switch.registerAction': 'Register',
  'login.switch.loginPrefix': 'Already have an account? ',
  'login.switch.loginAction': 'Sign in',
} satisfies Messages;
