import { describe, expect, it } from 'vitest';
import { nextRegion } from './regions';

const regions = ['servers', 'channels', 'messages', 'composer'].map((name) => {
  const element = document.createElement('div');
  element.dataset.region = name;
  element.append(document.createElement('button'));
  return element;
});
const inside = (name: string) => regions.find((region) => region.dataset.region === name)!.firstElementChild;

describe('F6 between the regions', () => {
  it.each([
    ['forwards from the messages', inside('messages'), false, 'composer'],
    ['wraps around after the last', inside('composer'), false, 'servers'],
    ['backwards from the first wraps to the last', inside('servers'), true, 'composer'],
    ['from outside every region: the first', document.body, false, 'servers'],
    ['from outside, backwards: the last', document.body, true, 'composer'],
  ])('%s', (_, active, backwards, expected) => {
    expect(nextRegion(regions, active, backwards)?.dataset.region).toBe(expected);
  });
});
