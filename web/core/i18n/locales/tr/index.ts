import type { Messages } from '../../types';
import app from './app';
import common from './common';
import connection from './connection';
import empty from './empty';
import errors from './errors';
import externalLink from './externalLink';
import login from './login';
import presence from './presence';

/** Each family's texts under its key prefix; a key lives in exactly one family file. */
export const families: Record<string, Messages> = {
  app,
  common,
  connection,
  empty,
  errors,
  externalLink,
  login,
  presence,
};

const messages: Messages = Object.assign({}, ...Object.values(families));

export default messages;
