/** A bell; while something is unread it rings (two strokes beside it and a filled body). */
export function BellIcon({ ringing, size = 18 }: { ringing: boolean; size?: number }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d="M6 16V11a6 6 0 0 1 12 0v5l1.5 2h-15z" fill={ringing ? 'currentColor' : 'none'} fillOpacity={ringing ? 0.25 : undefined} />
      <path d="M10 20.5a2 2 0 0 0 4 0" />
      {ringing ? (
        <>
          <path d="M3 8.5a8 8 0 0 1 2.5-4.5" />
          <path d="M21 8.5a8 8 0 0 0-2.5-4.5" />
        </>
      ) : null}
    </svg>
  );
}
