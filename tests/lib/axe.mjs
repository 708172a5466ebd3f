// The axe-core accessibility audit, shared by the Chromium and the window tests: its source (injected
// into the page under test), the rule tags it checks and a readable summary of what it found.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

export const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** WCAG 2.0 and 2.1, levels A and AA, and axe's best practices. */
export const AXE_OPTIONS = {
  runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
  resultTypes: ['violations'],
};

/**
 * Runs in the page once AXE_SOURCE is in: audits the whole document and keeps what a report needs of
 * each violation. Playwright takes it as is; WebDriver as the text `return (${runAxe})(arguments[0])`.
 */
export async function runAxe(options) {
  const { violations } = await globalThis.axe.run(document, options);
  return violations.map((v) => ({ id: v.id, impact: v.impact, targets: v.nodes.map((n) => n.target.join(' ')) }));
}

/** One line per violated rule, e.g. "color-contrast (serious) x3: .ticker span, ...". */
export function describeViolations(violations) {
  return violations.map(({ id, impact, targets }) =>
    `${id} (${impact}) x${targets.length}: ${targets.slice(0, 6).join(', ')}${targets.length > 6 ? ', …' : ''}`).join('\n');
}

/** Counts for a report: violated rules and the elements they name. */
export const violationCounts = (violations) => ({
  rules: violations.length,
  elements: violations.reduce((n, v) => n + v.targets.length, 0),
});
