#include "lib/bridge/page_script.h"

#include <sodium.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace vesmaro::bridge {

// The bridge has two halves. The world script runs in a script world of its own (kBridgeWorldName), in the
// main frame only: the message handler exists in that world alone, and the page token lives there, out of
// reach of page script (which cannot read, wrap or replace anything of another world, not even through
// Object.prototype.toJSON). The page script installs window.__VESMARO_BRIDGE__ in the page's world and
// passes each call to the world script as a window message (same window only), the call's JSON text
// {"command", "args"} that the page made itself; the world script reads it into objects of its own world,
// adds the token and sends {"command", "args", "token"} to the host, which answers with the JSON text
// {"ok", "value"}, passed back the same way. Channel objects serialise to {"__vesmaroChannel": id}.
std::string new_page_token() {
  unsigned char bytes[16];
  // Must come before the random bytes are drawn. sodium_init returns 1 when the library is already
  // initialised, so only a negative result is a failure and repeated calls are fine.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  randombytes_buf(bytes, sizeof bytes);
  // Two digits per byte plus the terminating zero: 16 * 2 + 1 = 33, giving a token of 32
  // characters.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

std::string bridge_world_script(const std::string& page_token) {
  static const std::string script = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.vesmaro;
  if (!port) return;
  var postMessage = port.postMessage.bind(port);
  var parse = JSON.parse, stringify = JSON.stringify;
  var token = @TOKEN@;
  function answer(id, text) {
    window.postMessage({ __vesmaroAnswer: id, text: text }, '*');
  }
  window.addEventListener('message', function (event) {
    // Calls come from this window's page only, never from a frame.
    if (event.source !== window) return;
    var data = event.data;
    if (!data || typeof data !== 'object' || typeof data.__vesmaroCall !== 'number' || typeof data.text !== 'string') return;
    var id = data.__vesmaroCall;
    var call;
    try { call = parse(data.text); } catch (e) { call = null; }
    if (!call || typeof call !== 'object' || Array.isArray(call)) {
      answer(id, stringify({ ok: false, value: 'malformed bridge call' }));
      return;
    }
    var message = stringify({ command: call.command, args: call.args, token: token });
    postMessage(message).then(function (reply) {
      answer(id, typeof reply === 'string' ? reply : stringify({ ok: false, value: 'no answer from the host' }));
    }, function (error) {
      answer(id, stringify({ ok: false, value: error && error.message ? error.message : String(error) }));
    });
  });
})();
)JS";
  std::string out = script;
  out.replace(out.find("@TOKEN@"), 7, nlohmann::json(page_token).dump());
  return out;
}

std::string bridge_script() {
  return R"JS((function () {
  'use strict';
  if (window.__VESMARO_BRIDGE__) return;
  var parse = JSON.parse, stringify = JSON.stringify, send = window.postMessage.bind(window);
  var pending = new Map();
  var channels = new Map();
  var listeners = new Map();
  var nextId = 1;

  window.addEventListener('message', function (event) {
    if (event.source !== window) return;
    var data = event.data;
    if (!data || typeof data !== 'object' || typeof data.__vesmaroAnswer !== 'number') return;
    var call = pending.get(data.__vesmaroAnswer);
    if (!call) return;
    pending.delete(data.__vesmaroAnswer);
    var reply;
    try { reply = parse(data.text); } catch (e) { call.reject('malformed answer from the host'); return; }
    if (reply && reply.ok) call.resolve(reply.value === undefined ? null : reply.value);
    else call.reject(reply ? reply.value : 'no answer from the host');
  });

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var text;
      try {
        text = stringify({ command: command, args: args === undefined ? {} : args });
      } catch (e) {
        reject('bridge arguments of `' + String(command) + '` cannot be sent: ' + (e && e.message));
        return;
      }
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      send({ __vesmaroCall: id, text: text }, '*');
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
