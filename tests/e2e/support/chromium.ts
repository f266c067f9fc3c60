import { chromium, type Browser } from 'playwright-core';

export const CHROMIUM_PATH = '/usr/bin/chromium';

/**
 * Everything Chromium would fetch on its own: updates, field trials, safe browsing lists, sync,
 * domain reliability reports, metrics, hints, translation, time queries, search preconnects.
 * The browser honours only the last `--disable-features` it is given, so this one list replaces
 * playwright's and carries its entries (playwright-core 1.66) beside ours.
 */
const DISABLED_FEATURES = [
  // playwright's own
  'AvoidUnnecessaryBeforeUnloadCheckSync',
  'DestroyProfileOnBrowserClose',
  'HttpsUpgrades',
  'HttpsFirstBalancedModeAutoEnable',
  'LensOverlay',
  'MediaRouter',
  'PaintHolding',
  'SuppressFullscreenFromUnfocusedView',
  'ThirdPartyStoragePartitioning',
  'AvoidCorsURLLoaderRestartOnRedirect',
  'OptimizationHints',
  'NetworkTimeServiceQuerying',
  'AimEnabled',
  'PreconnectToSearch',
  // lookups of their own
  'AutofillServerCommunication',
  'CertificateTransparencyComponentUpdater',
  'DialMediaRouteProvider',
  'InterestFeedContentSuggestions',
  'SafeBrowsingEnhancedProtection',
  'Translate',
];

const QUIET_SWITCHES = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-domain-reliability',
  '--disable-client-side-phishing-detection',
  '--safebrowsing-disable-auto-update',
  '--disable-default-apps',
  '--disable-extensions',
  '--disable-breakpad',
  '--disable-field-trial-config',
  '--metrics-recording-only',
  '--no-pings',
  '--no-first-run',
  '--no-default-browser-check',
  '--no-service-autorun',
  // Names resolve only on this machine: loopback and *.localhost answer, every other name fails at
  // once inside the browser, on any network.
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE *.localhost, EXCLUDE 127.0.0.1, EXCLUDE [::1]',
];

/**
 * The switches for every Chromium the tests and benchmarks start, with the caller's own after them.
 * `--disable-features=` among `extra` joins the one list instead of replacing it (spreading a ready list
 * and adding a `--disable-features=` after it would drop the list's features).
 */
export function chromiumArgs(extra: readonly string[] = []): string[] {
  const features = [...DISABLED_FEATURES];
  const rest: string[] = [];
  for (const arg of extra) {
    if (arg.startsWith('--disable-features=')) features.push(...arg.slice('--disable-features='.length).split(',').filter(Boolean));
    else rest.push(arg);
  }
  return [...QUIET_SWITCHES, `--disable-features=${[...new Set(features)].join(',')}`, ...rest];
}

/** A headless Chromium with the quiet switches and `extra` (fake media, flags for memory figures). */
export function launchChromium(extra: readonly string[] = []): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: chromiumArgs(extra) });
}

/**
 * Switches for a person in a voice room whose fake microphone plays `wav`: no permission prompt (with
 * `askPerPage`, each page is granted the microphone or not, so one can refuse), playback without a gesture, and
 * candidates on 127.0.0.1 as plain addresses (the media stand-in talks over loopback only).
 */
export function voicePersonSwitches(wav: string, { askPerPage = false } = {}): string[] {
  return [
    ...(askPerPage ? [] : ['--use-fake-ui-for-media-stream']),
    '--use-fake-device-for-media-stream',
    `--use-file-for-fake-audio-capture=${wav}`,
    '--autoplay-policy=no-user-gesture-required',
    '--allow-loopback-in-peer-connection',
    '--disable-features=WebRtcHideLocalIpsWithMdns',
  ];
}
