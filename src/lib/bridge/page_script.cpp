#include "lib/bridge/page_script.h"

#include <sodium.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace vesmaro::bridge {

// Calls travel as one JSON text {"command", "args", "token"} through the script-message handler; the host answers
// with the JSON text {"ok", "value"}. Channel objects serialise to {"__vesmaroChannel": id}.
std::string new_page_token() {
  unsigned char bytes[16];
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

std::string bridge_script(const std::string& page_token) {
  static const std::string script = R"JS((function () {
  'use strict';
  if (window.__VESMARO_BRIDGE__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.vesmaro;
  if (!port) return;
  var postMessage = port.postMessage.bind(port);
  var parse = JSON.parse, stringify = JSON.stringify;
  var token = @TOKEN@;
  var channels = new Map();
  var listeners = new Map();
  var nextId = 1;

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var text;
      try {
        text = stringify({ command: command, args: args === undefined ? {} : args, token: token });
      } catch (e) {
        reject('bridge arguments of `' + String(command) + '` cannot be sent: ' + (e && e.message));
        return;
      }
      postMessage(text).then(function (answer) {
        var reply;
        try { reply = parse(answer); } catch (e) { reject('malformed answer from the host'); return; }
        if (reply && reply.ok) resolve(reply.value === undefined ? null : reply.value);
        else reject(reply ? reply.value : 'no answer from the host');
      }, function (error) {
        reject(error && error.message ? error.message : String(error));
      });
    });
  }

  function Channel(onmessage) {
    if (!(this instanceof Channel)) throw new TypeError('Channel must be constructed with new');
    var id = nextId++;
    var handler = typeof onmessage === 'function' ? onmessage : function () {};
    Object.defineProperty(this, 'id', { value: id, enumerable: true });
    Object.defineProperty(this, 'onmessage', {
      get: function () { return handler; },
      set: function (fn) { handler = typeof fn === 'function' ? fn : function () {}; },
    });
    channels.set(id, this);
  }
  Channel.prototype.toJSON = function () { return { __vesmaroChannel: this.id }; };

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    var id = nextId++;
    listeners.set(id, { event: event, handler: handler });
    return invoke('plugin:event|listen', { event: event, handler: id }).then(function () {
      return function unlisten() {
        if (!listeners.delete(id)) return;
        invoke('plugin:event|unlisten', { event: event, eventId: id }).catch(function () {});
      };
    }, function (error) {
      listeners.delete(id);
      throw error;
    });
  }

  function report(error) {
    try { console.error('[bridge] handler failed', error); } catch (e) { /* console unavailable */ }
  }

  function deliverEvent(event, payload) {
    listeners.forEach(function (entry, id) {
      if (entry.event !== event) return;
      try { entry.handler({ event: event, id: id, payload: payload }); } catch (e) { report(e); }
    });
  }

  function deliverChannel(id, message) {
    var channel = channels.get(id);
    if (!channel) return;
    try { channel.onmessage(message); } catch (e) { report(e); }
  }

  Object.defineProperty(window, '__VESMARO_BRIDGE__', {
    value: Object.freeze({
      invoke: invoke,
      listen: listen,
      Channel: Channel,
      __deliverEvent: deliverEvent,
      __deliverChannel: deliverChannel,
    }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
)JS";
  std::string out = script;
  out.replace(out.find("@TOKEN@"), 7, nlohmann::json(page_token).dump());
  return out;
}

std::string config_script(const PageConfig& config) {
  nlohmann::json value = {
      {"serviceOrigin", config.service_origin},
      {"webOrigin", config.web_origin},
      {"version", config.version},
      {"platform", config.platform},
      {"bundleType", config.bundle_type.empty() ? nlohmann::json(nullptr) : nlohmann::json(config.bundle_type)}};
  return "Object.defineProperty(window,'__VESMARO_CONFIG__',{value:Object.freeze(" +
         value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "),writable:false,enumerable:false,configurable:false});";
}

}  // namespace vesmaro::bridge
