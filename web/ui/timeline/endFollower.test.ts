import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEndFollower, END_SETTLE_MS, GESTURE_REST_MS } from './endFollower';
import type { Direction } from './readerInput';

/**
 * One step of what happens to a list 5000 px high with 1000 px of it in view: the list measured after a change
 * or a scroll at a distance from its end (the top follows from it unless the list's height changed), input of
 * the reader's, a pointer or finger held or let go, time passing, a jump starting or ending.
 */
type Step =
  | ['change' | 'scroll', distance: number, height?: number]
  | ['input', Direction]
  | ['hold', boolean]
  | ['wait', number]
  | ['busy', boolean];

describe('following the end of a list', () => {
  let clock = 0;
  let busy = false;
  const scrollToEnd = vi.fn();
  beforeEach(() => {
    vi.useFakeTimers();
    clock = 10_000;
    busy = false;
    scrollToEnd.mockClear();
  });
  afterEach(() => vi.useRealTimers());

  function run(steps: Step[], opensAtEnd = true) {
    const follower = createEndFollower({ atEndPx: 120, scrollToEnd, busy: () => busy, now: () => clock });
    follower.placed(opensAtEnd);
    for (const step of steps) {
      if (step[0] === 'change' || step[0] === 'scroll') {
        const [after, distance, height = 5000] = step;
        follower.measured({ distance, top: height - 1000 - distance }, after);
        clock += 16;
        vi.advanceTimersByTime(16);
      } else if (step[0] === 'input') follower.input(step[1]);
      else if (step[0] === 'hold') follower.hold(step[1]);
      else if (step[0] === 'busy') busy = step[1];
      else {
        clock += step[1];
        vi.advanceTimersByTime(step[1]);
      }
    }
    clock += END_SETTLE_MS * 4;
    vi.advanceTimersByTime(END_SETTLE_MS * 4);
    return { following: follower.following, broughtBack: scrollToEnd.mock.calls.length };
  }

  it.each<[string, Step[], { following: boolean; broughtBack: number }, boolean?]>([
    [
      'a catch-up leaves the list short of the end while rows are measured: brought back once',
      [
        ['change', 900, 5000],
        ['scroll', 1100, 5200],
        ['scroll', 1000, 5100],
      ],
      { following: true, broughtBack: 1 },
    ],
    [
      'the frame changes height and the view lands 400 px up for a moment, no input: brought back',
      [
        ['change', 0],
        ['scroll', 400],
      ],
      { following: true, broughtBack: 1 },
    ],
    [
      'the list grows by 3000 px above the view (rows drawn up there measured taller), no input: brought back',
      [
        ['change', 0],
        ['scroll', 3800, 8000],
      ],
      { following: true, broughtBack: 1 },
    ],
    [
      'the reader turns the wheel up and scrolls 1200 px: left there, also through later changes',
      [
        ['change', 0],
        ['input', 'up'],
        ['scroll', 1200],
        ['wait', 2000],
        ['change', 1300, 5100],
        ['scroll', 1400, 5200],
      ],
      { following: false, broughtBack: 0 },
    ],
    [
      'the reader turns the wheel up and the list, shrinking as it measures, is measured after a change first: left there',
      [
        ['change', 0, 12465],
        ['input', 'up'],
        ['change', 366, 11628],
        ['scroll', 366, 11628],
      ],
      { following: false, broughtBack: 0 },
    ],
    [
      'the reader drags the scroll bar up, held a long time: left there',
      [
        ['change', 0],
        ['hold', true],
        ['scroll', 300],
        ['scroll', 900],
        ['wait', 5000],
        ['hold', false],
      ],
      { following: false, broughtBack: 0 },
    ],
    [
      'a fling upwards goes on after the finger is lifted: left there',
      [
        ['change', 0],
        ['hold', true],
        ['scroll', 60],
        ['hold', false],
        ['wait', 100],
        ['scroll', 400],
        ['scroll', 800],
      ],
      { following: false, broughtBack: 0 },
    ],
    [
      'the reader turns the wheel down at the end while a catch-up lands and the list moves up as it measures: brought back once the wheel rests',
      [
        ['change', 0],
        ['input', 'down'],
        ['change', 2000, 7000],
        ['scroll', 2100, 7000],
      ],
      { following: true, broughtBack: 1 },
    ],
    [
      'a key pressed long ago, then the view shifts up without input: brought back',
      [
        ['change', 0],
        ['input', 'any'],
        ['wait', 5000],
        ['scroll', 400],
      ],
      { following: true, broughtBack: 1 },
    ],
    [
      'the reader scrolls up and comes back to the end; a change then leaves the list short: brought back',
      [
        ['change', 0],
        ['input', 'up'],
        ['scroll', 900],
        ['input', 'down'],
        ['scroll', 50],
        ['wait', 1000],
        ['change', 700, 5600],
      ],
      { following: true, broughtBack: 1 },
    ],
    [
      'a jump to a message: the view stays at the message after its highlight',
      [
        ['busy', true],
        ['change', 2000],
        ['busy', false],
        ['change', 2000],
      ],
      { following: false, broughtBack: 0 },
    ],
    [
      'a list opened where it was left is measured at its end before its rows are laid out: left where it was left',
      [
        ['change', 0, 1000],
        ['change', 3462, 5000],
        ['scroll', 1508, 5000],
        ['scroll', 1526, 5000],
      ],
      { following: false, broughtBack: 0 },
      false,
    ],
    [
      'a list opened where it was left settles further: left there, and follows once at the end',
      [
        ['change', 2000],
        ['scroll', 2100, 5100],
        ['wait', 1000],
        ['input', 'down'],
        ['scroll', 0],
        ['wait', 1000],
        ['change', 500, 5500],
      ],
      { following: true, broughtBack: 1 },
      false,
    ],
  ])('%s', (_, steps, expected, opensAtEnd = true) => {
    expect(run(steps, opensAtEnd)).toEqual(expected);
  });

  it('follows once the view was sent to the newest from where the channel was left, before it was measured there', () => {
    const follower = createEndFollower({ atEndPx: 120, scrollToEnd, busy: () => false, now: () => clock });
    follower.placed(false);
    follower.measured({ distance: 0, top: 0 }, 'change'); // not laid out yet
    follower.requested('end');
    expect(follower.following).toBe(true);
    follower.measured({ distance: 900, top: 3100 }, 'change'); // a catch-up lands below
    vi.advanceTimersByTime(END_SETTLE_MS);
    expect(scrollToEnd).toHaveBeenCalledOnce();
  });

  it('does not move the view under the reader: the end is restored only once a gesture is over', () => {
    const follower = createEndFollower({ atEndPx: 120, scrollToEnd, busy: () => false, now: () => clock });
    follower.measured({ distance: 0, top: 4000 }, 'change');
    follower.input('down');
    follower.measured({ distance: 900, top: 4000 }, 'change');
    expect(follower.readerActive).toBe(true);
    for (let i = 0; i < 5; i++) {
      clock += 100;
      follower.input('down');
      vi.advanceTimersByTime(100);
    }
    expect(scrollToEnd).not.toHaveBeenCalled();
    clock += GESTURE_REST_MS;
    vi.advanceTimersByTime(END_SETTLE_MS * 2);
    expect(follower.readerActive).toBe(false);
    expect(scrollToEnd).toHaveBeenCalledOnce();
  });

  it.each<[string, (follower: ReturnType<typeof createEndFollower>) => void, boolean]>([
    ['asked for with no input since', (f) => f.requested(), true],
    ['asked for, then the wheel turned', (f) => (f.requested(), f.input('up')), false],
    ['asked for, then a press on the scroll bar', (f) => (f.requested(), f.hold(true), f.hold(false)), false],
    [
      'asked for, the reader turned the wheel up and left the end',
      (f) => (
        f.measured({ distance: 0, top: 4000 }, 'change'),
        f.requested(),
        f.input('up'),
        f.measured({ distance: 1200, top: 2800 }, 'scroll'),
        (clock += 5000)
      ),
      false,
    ],
    [
      'the reader follows the end, touched the list long ago and rows at the end grew (the list keeping to its end)',
      (f) => (
        f.measured({ distance: 0, top: 4000 }, 'change'),
        f.input('any'),
        (clock += 5000),
        f.measured({ distance: 30, top: 4000 }, 'change')
      ),
      true,
    ],
    [
      'the reader follows the end with a gesture under way',
      (f) => (f.measured({ distance: 0, top: 4000 }, 'change'), f.input('down')),
      false,
    ],
    ['the wheel turned, then asked for (the bar to the newest, a jump)', (f) => (f.input('up'), f.requested()), true],
    [
      'the follower itself brought the view back after the input',
      (f) => (f.input('any'), (clock += 5000), f.measured({ distance: 900, top: 0 }, 'change')),
      true,
    ],
  ])('a move the list was asked for is carried out when %s', (_, steps, expected) => {
    const follower = createEndFollower({ atEndPx: 120, scrollToEnd, busy: () => false, now: () => clock });
    steps(follower);
    vi.advanceTimersByTime(END_SETTLE_MS);
    expect(follower.mayMoveView).toBe(expected);
  });
});
