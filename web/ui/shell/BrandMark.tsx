/** The product mark: a bright core with two tilted orbits, drawn in the accent colour. */
export function BrandMark({ large = false }: { large?: boolean }) {
  const size = large ? 56 : 28;
  return (
    <svg
      className={large ? 'brand-mark is-large' : 'brand-mark'}
      width={size}
      height={size}
      viewBox="0 0 64 64"
      aria-hidden="true"
      focusable="false"
    >
      <defs>
        <radialGradient id="brand-core" cx="50%" cy="45%" r="55%">
          <stop offset="0" stopColor="#c9fffb" />
          <stop offset="0.45" stopColor="#5fe0da" />
          <stop offset="1" stopColor="#2bb3ad" stopOpacity="0.15" />
        </radialGradient>
        <linearGradient id="brand-orbit" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#5fe0da" />
          <stop offset="1" stopColor="#6aa8ff" stopOpacity="0.55" />
        </linearGradient>
      </defs>
      <rect x="2" y="2" width="60" height="60" rx="16" fill="#0a1322" stroke="rgba(148,190,255,0.16)" />
      <ellipse cx="32" cy="32" rx="23" ry="9" fill="none" stroke="url(#brand-orbit)" strokeWidth="2" transform="rotate(-28 32 32)" />
      <ellipse cx="32" cy="32" rx="23" ry="9" fill="none" stroke="url(#brand-orbit)" strokeWidth="1.4" opacity="0.7" transform="rotate(32 32 32)" />
      <circle cx="32" cy="32" r="8.5" fill="url(#brand-core)" />
      <circle cx="51" cy="21" r="2.4" fill="#5fe0da" />
    </svg>
  );
}
