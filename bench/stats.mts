// Small statistics shared by the benchmarks.

/** The value below which the share `p` (0 to 1) of the values lies: the nearest rank, no interpolation. */
export const percentile = (values: number[], p: number): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};

/** The middle value; the mean of the two middle ones for an even count. */
export const median = (values: number[]): number => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** Milliseconds with one decimal. */
export const ms = (value: number): string => `${value.toFixed(1)} ms`;

/** Prints rows of [figure, measured, goal, details] as a Markdown table, the first three columns aligned. */
export function printFigures(rows: string[][]): void {
  const widths = [0, 1, 2].map((i) => Math.max(...rows.map((r) => r[i].length), ['figure', 'measured', 'goal'][i].length));
  const line = (r: string[]) =>
    `| ${r
      .slice(0, 3)
      .map((c, i) => c.padEnd(widths[i]))
      .join(' | ')} | ${r[3] ?? ''}`;
  console.log(line(['figure', 'measured', 'goal', 'details']));
  console.log(`|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`);
  for (const r of rows) console.log(line(r));
}
