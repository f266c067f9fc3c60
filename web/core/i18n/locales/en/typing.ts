import type { Messages } from '../../types';
import { n, s } from '../params';

export default {
  'typing.one': (p) => `${s(p.name)} is typing...`,
  'typing.two': (p) => `${s(p.first)} and ${s(p.second)} are typing...`,
  'typing.many': (p) => `${n(p.count)} people are typing...`,
} satisfies Messages;
