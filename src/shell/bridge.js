// Injected into the app's own page before its scripts run: window.velmora
// calls bound operations by name and subscribes to events from the program.
(() => {
  "use strict";
  if (window.velmora) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora;
  const listeners = new Map();

  const call = (name, args = []) => {
    if (!handler) return Promise.reject("the program's bridge is not available");
    let message;
    try {
      message = JSON.stringify({ name: String(name), args: Array.from(args) });
    } catch (e) {
      return Promise.reject(`arguments cannot be sent: ${e.message}`);
    }
    // The reason of a failed call is the operation's message text.
    return handler.postMessage(message).then(
      (answer) => JSON.parse(answer),
      (reason) => Promise.reject(reason instanceof Error ? reason.message : String(reason)));
  };

  const on = (event, callback) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(callback);
    return () => off(event, callback);
  };
  const off = (event, callback) => {
    const set = listeners.get(event);
    if (set) set.delete(callback);
  };
  const dispatch = (event, args) => {
    for (const callback of Array.from(listeners.get(event) || [])) {
      try {
        callback(...args);
      } catch (e) {
        console.error(`velmora: handler of "${event}" failed`, e);
      }
    }
  };

  const bridge = { call, on, off, operations: Object.freeze(__VELMORA_OPERATIONS__) };
  Object.defineProperty(bridge, "__dispatch", { value: dispatch });
  Object.defineProperty(window, "velmora", { value: Object.freeze(bridge), enumerable: true });
})();
