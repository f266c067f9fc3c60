/**
 * What the control interface keeps beside the service: injected faults and delays, the logs of requests and hub
 * invocations, and the running message streams. Tests read and steer it; the service's logic never sees it.
 */

import type { Service } from '../core/service.ts';

/** What a control operation gets: the service, the control state, the JSON body and the path after `/__control/`. */
export interface ControlContext {
  svc: Service;
  control: ControlState;
  body: Record<string, unknown>;
  url: URL;
  parts: string[];
}

export type ControlHandler = (ctx: ControlContext) => unknown | Promise<unknown>;

export interface Rule {
  id: number;
  method: string | null;
  path: string;
  prefix: boolean;
  /** Matching requests left; null for every one. */
  remaining: number | null;
}

export interface Fault extends Rule {
  remaining: number;
  status: number;
  body: unknown;
}

export interface Delay extends Rule {
  ms: number;
}

export interface RequestLogEntry {
  at: string;
  method: string;
  path: string;
  query: string;
  status: number;
  userId: string | null;
  body: unknown;
}

export interface HubLogEntry {
  at: string;
  userId: string;
  connectionId: string;
  target: string;
  arguments: unknown[];
}

export interface MessageStream {
  id: number;
  timer: NodeJS.Timeout;
  sent: number;
  limit: number | null;
}

const LOG_LIMIT = 5000;
const SECRET_FIELDS = new Set(['password', 'token', 'refreshToken', 'accessToken', 'code', 'policy']);

/** The request log is readable through the control interface: secrets in bodies are masked. */
export function redact(body: unknown): unknown {
  if (Array.isArray(body)) return body.map(redact);
  if (!body || typeof body !== 'object') return body;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(body)) out[k] = SECRET_FIELDS.has(k) && typeof v === 'string' ? '***' : redact(v);
  return out;
}

export class ControlState {
  faults: Fault[] = [];
  delays: Delay[] = [];
  requestLog: RequestLogEntry[] = [];
  hubLog: HubLogEntry[] = [];
  streams = new Map<number, MessageStream>();
  private seq = 0;

  nextId(): number {
    return ++this.seq;
  }

  /** The fault for this request, if one matches (counting it down). */
  takeFault(method: string, path: string): Fault | null {
    return takeRule(this.faults, method, path);
  }

  takeDelay(method: string, path: string): Delay | null {
    return takeRule(this.delays, method, path);
  }

  logRequest(entry: RequestLogEntry): void {
    pushCapped(this.requestLog, entry);
  }

  logInvocation(entry: HubLogEntry): void {
    pushCapped(this.hubLog, entry);
  }

  stopStream(id: number): void {
    const s = this.streams.get(id);
    if (!s) return;
    clearInterval(s.timer);
    this.streams.delete(id);
  }

  /** Forgets rules, logs and streams. */
  clear(): void {
    for (const id of [...this.streams.keys()]) this.stopStream(id);
    this.faults = [];
    this.delays = [];
    this.requestLog = [];
    this.hubLog = [];
  }
}

function pushCapped<T>(list: T[], entry: T): void {
  list.push(entry);
  if (list.length > LOG_LIMIT) list.splice(0, list.length - LOG_LIMIT);
}

function takeRule<T extends Rule>(rules: T[], method: string, path: string): T | null {
  const i = rules.findIndex((r) => (!r.method || r.method === method) && (r.prefix ? path.startsWith(r.path) : path === r.path));
  if (i < 0) return null;
  const rule = rules[i];
  if (rule.remaining !== null) {
    rule.remaining -= 1;
    if (rule.remaining <= 0) rules.splice(i, 1);
  }
  return rule;
}
