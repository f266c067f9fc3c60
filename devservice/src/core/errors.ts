export class ApiError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message?: string,
    readonly metadata?: Record<string, unknown>,
  ) {
    super(message ?? code);
  }

  body(): Record<string, unknown> {
    const body: Record<string, unknown> = { code: this.code, message: this.message };
    if (this.metadata) body.metadata = this.metadata;
    return body;
  }
}

export const badRequest = (code: string, message?: string, metadata?: Record<string, unknown>) =>
  new ApiError(400, code, message, metadata);
export const notFound = (code: string, message?: string) => new ApiError(404, code, message);
export const forbidden = (code: string, message?: string) => new ApiError(403, code, message);
export const conflict = (code: string, message?: string) => new ApiError(409, code, message);
export const unauthorized = (code = 'auth.authentication_required', message = 'Authentication is required.') =>
  new ApiError(401, code, message);
export const platformBanned = () => new ApiError(403, 'auth.platform_banned', 'This account is restricted platform-wide.');
