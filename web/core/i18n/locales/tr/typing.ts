import type { Messages } from '../../types';
import { n, s } from '../params';

export default {
  'typing.one': (p) => `${s(p.name)} yazıyor...`,
  'typing.two': (p) => `${s(p.first)} ve ${s(p.second)} yazıyor...`,
  'typing.many': (p) => `${n(p.count)} kişi yazıyor...`,
} satisfies Messages;
