import type { Messages } from '../../types';
import app from './app';
import channelSidebar from './channelSidebar';
import chat from './chat';
import common from './common';
import connection from './connection';
import createServer from './createServer';
import empty from './empty';
import errors from './errors';
import externalLink from './externalLink';
import invite from './invite';
import inviteModal from './inviteModal';
import login from './login';
import mentions from './mentions';
import presence from './presence';
import pushToTalk from './pushToTalk';
import serverManage from './serverManage';
import serverPermissions from './serverPermissions';
import serverSettings from './serverSettings';
import serverSidebar from './serverSidebar';
import social from './social';
import signalr from './signalr';
import typing from './typing';
import members from './members';
import moderation from './moderation';
import notifications from './notifications';
import profile from './profile';
import screenShare from './screenShare';
import settings from './settings';
import voice from './voice';

/** Each family's texts under its key prefix; a key lives in exactly one family file. */
export const families: Record<string, Messages> = {
  app,
  channelSidebar,
  chat,
  common,
  connection,
  createServer,
  empty,
  errors,
  externalLink,
  invite,
  inviteModal,
  login,
  mentions,
  presence,
  pushToTalk,
  serverManage,
  serverPermissions,
  serverSettings,
  serverSidebar,
  social,
  signalr,
  typing,
  members,
  moderation,
  notifications,
  profile,
  screenShare,
  settings,
  voice,
};

const messages: Messages = Object.assign({}, ...Object.values(families));

export default messages;
