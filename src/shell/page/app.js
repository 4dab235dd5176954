"use strict";
const $ = (id) => document.getElementById(id);
const bridge = window.velmora;

function show(element, text, failed) {
  element.textContent = text;
  element.className = failed ? "error" : "";
}

if (!bridge) {
  show($("answer"), "This page needs the Velmora window to reach the program.", true);
} else {
  const names = bridge.operations;
  $("count").textContent = `(${names.length})`;
  for (const name of names) {
    const item = document.createElement("li");
    item.textContent = name;
    $("operations").append(item);
    $("name").append(new Option(name, name));
  }
  if (names.includes("GetAppVersion")) $("name").value = "GetAppVersion";

  $("call").addEventListener("submit", async (event) => {
    event.preventDefault();
    let args;
    try {
      args = JSON.parse($("args").value || "[]");
    } catch (e) {
      show($("answer"), `The arguments are not JSON: ${e.message}`, true);
      return;
    }
    show($("answer"), "…", false);
    try {
      const answer = await bridge.call($("name").value, args);
      show($("answer"), JSON.stringify(answer, null, 2) ?? "(no answer)", false);
    } catch (reason) {
      show($("answer"), `Failed: ${reason}`, true);
    }
  });

  const log = [];
  for (const event of ["data-updated", "auth-callback", "update-available", "update-progress"]) {
    bridge.on(event, (...payload) => {
      log.unshift(`${new Date().toLocaleTimeString()} ${event} ${JSON.stringify(payload)}`);
      show($("events"), log.slice(0, 20).join("\n"), false);
    });
  }
}
