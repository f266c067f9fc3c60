// Injected by the host into every page after its bridge: the page's notification object, backed by the
// host's notification facility (the system notification service).
(function () {
  'use strict';
  var bridge = window.__VESMARO_BRIDGE__;
  if (!bridge) return;
  var permission = 'default';

  function normalise(answer) {
    return answer === 'granted' || answer === 'denied' ? answer : 'default';
  }

  function Notification(title, options) {
    if (!(this instanceof Notification)) {
      throw new TypeError("Failed to construct 'Notification': use the 'new' operator.");
    }
    if (arguments.length === 0) {
      throw new TypeError("Failed to construct 'Notification': a title is required.");
    }
    var sent = {};
    var given = options && typeof options === 'object' ? options : {};
    Object.keys(given).forEach(function (key) {
      sent[key] = given[key];
    });
    sent.title = String(title);
    Object.defineProperty(this, 'title', { value: sent.title, enumerable: true });
    Object.defineProperty(this, 'body', { value: typeof sent.body === 'string' ? sent.body : '', enumerable: true });
    // The constructor reports nothing back: a notification that cannot be shown is simply not shown.
    bridge.invoke('plugin:notification|notify', { options: sent }).catch(function () {});
  }
  Notification.prototype.close = function () {};

  Object.defineProperty(Notification, 'permission', {
    get: function () {
      return permission;
    },
    enumerable: true,
  });

  Notification.requestPermission = function (callback) {
    return bridge
      .invoke('plugin:notification|request_permission')
      .then(normalise, function () {
        return 'default';
      })
      .then(function (answer) {
        permission = answer;
        if (typeof callback === 'function') callback(answer);
        return answer;
      });
  };

  bridge.invoke('plugin:notification|is_permission_granted').then(
    function (granted) {
      if (granted === true && permission === 'default') permission = 'granted';
    },
    function () {},
  );

  Object.defineProperty(window, 'Notification', { value: Notification, writable: true, configurable: true });
})();
