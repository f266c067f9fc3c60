// A small W3C WebDriver client for WebKitWebDriver, over fetch. Every request carries its own time limit:
// a session that cannot be created would otherwise hang forever.

export class WebDriverError extends Error {
  constructor(
    message: string,
    readonly error?: string,
  ) {
    super(message);
  }
}

export interface RequestOptions {
  timeoutMs?: number;
}

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverClient {
  constructor(
    readonly baseUrl: string,
    private readonly defaultTimeoutMs = 20_000,
  ) {}

  async request<T = unknown>(method: string, path: string, body?: unknown, options: RequestOptions = {}): Promise<T> {
    const timeoutMs = options.timeoutMs ?? this.defaultTimeoutMs;
    let response: Response;
    try {
      response = await fetch(this.baseUrl + path, {
        method,
        headers: body === undefined ? undefined : { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(timeoutMs),
      });
    } catch (e) {
      const reason = e instanceof Error && e.name === 'TimeoutError' ? `no answer within ${timeoutMs} ms` : String(e);
      throw new WebDriverError(`${method} ${path}: ${reason}`, 'timeout');
    }
    const text = await response.text();
    let parsed: { value?: unknown } = {};
    try {
      parsed = text ? JSON.parse(text) : {};
    } catch {
      throw new WebDriverError(`${method} ${path}: unreadable answer ${text.slice(0, 200)}`);
    }
    if (!response.ok) {
      const v = (parsed.value ?? {}) as { error?: string; message?: string };
      throw new WebDriverError(`${method} ${path}: ${v.error ?? response.status} ${v.message ?? ''}`.trim(), v.error);
    }
    return parsed.value as T;
  }

  async status(): Promise<{ ready: boolean }> {
    return this.request('GET', '/status', undefined, { timeoutMs: 2000 });
  }

  async newSession(capabilities: Record<string, unknown>, timeoutMs = 30_000): Promise<Session> {
    const value = await this.request<{ sessionId: string }>(
      'POST',
      '/session',
      { capabilities: { alwaysMatch: capabilities } },
      { timeoutMs },
    );
    return new Session(this, value.sessionId);
  }
}

export interface ElementRef {
  [ELEMENT_KEY]: string;
}

export class Session {
  constructor(
    readonly client: WebDriverClient,
    readonly id: string,
  ) {}

  private cmd<T>(method: string, path: string, body?: unknown, options?: RequestOptions): Promise<T> {
    return this.client.request<T>(method, `/session/${this.id}${path}`, body, options);
  }

  navigate(url: string): Promise<void> {
    return this.cmd('POST', '/url', { url });
  }
  url(): Promise<string> {
    return this.cmd('GET', '/url');
  }
  title(): Promise<string> {
    return this.cmd('GET', '/title');
  }
  refresh(): Promise<void> {
    return this.cmd('POST', '/refresh', {});
  }
  /** Runs `script` as a function body in the page; `arguments` holds `args`. */
  execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.cmd('POST', '/execute/sync', { script, args });
  }
  /** Like execute, but the last argument is a callback the script calls with its result. */
  executeAsync<T = unknown>(script: string, args: unknown[] = [], timeoutMs = 20_000): Promise<T> {
    return this.cmd('POST', '/execute/async', { script, args }, { timeoutMs: timeoutMs + 5000 });
  }
  /** Scripts and lookups go to the frame of `el` from now on, or back to the top page with null. */
  switchToFrame(el: ElementRef | null): Promise<void> {
    return this.cmd('POST', '/frame', { id: el });
  }
  async setScriptTimeout(ms: number): Promise<void> {
    await this.cmd('POST', '/timeouts', { script: ms });
  }
  async find(css: string): Promise<ElementRef> {
    return this.cmd('POST', '/element', { using: 'css selector', value: css });
  }
  async findAll(css: string): Promise<ElementRef[]> {
    return this.cmd('POST', '/elements', { using: 'css selector', value: css });
  }
  click(el: ElementRef): Promise<void> {
    return this.cmd('POST', `/element/${el[ELEMENT_KEY]}/click`, {});
  }
  text(el: ElementRef): Promise<string> {
    return this.cmd('GET', `/element/${el[ELEMENT_KEY]}/text`);
  }
  clear(el: ElementRef): Promise<void> {
    return this.cmd('POST', `/element/${el[ELEMENT_KEY]}/clear`, {});
  }
  type(el: ElementRef, text: string): Promise<void> {
    return this.cmd('POST', `/element/${el[ELEMENT_KEY]}/value`, { text });
  }
  /** PNG of the whole window (element screenshots come back black with this driver: crop this instead). */
  async screenshot(): Promise<Buffer> {
    const b64 = await this.cmd<string>('GET', '/screenshot');
    return Buffer.from(b64, 'base64');
  }
  async delete(timeoutMs = 15_000): Promise<void> {
    await this.client.request('DELETE', `/session/${this.id}`, undefined, { timeoutMs });
  }
}
