#include "devserver/static_files.hpp"

#include <array>

namespace velmora::devserver {
namespace {

// Stands in until the web front end is built into the executable: it shows
// that the server runs, where the API is, and live data-updated events.
constexpr std::string_view placeholderPage = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Velmora</title>
<style>
  body { background: #1b2636; color: #e6e0d0; font: 16px/1.5 system-ui, sans-serif; margin: 0; }
  main { max-width: 44rem; margin: 4rem auto; padding: 0 1.5rem; }
  h1 { color: #f0c060; font-weight: 600; letter-spacing: .04em; }
  code, a { color: #9fd0ff; }
  #status.up { color: #7fd67f; } #status.down { color: #ff8a80; }
  ul { padding-left: 1.2rem; }
</style>
</head>
<body>
<main>
  <h1>Velmora</h1>
  <p>The developer server is running: <span id="status">checking&hellip;</span></p>
  <p>The user interface is not part of this build yet. Its operations are served as JSON under
     <code>/api/</code>, for example:</p>
  <ul>
    <li><a href="/api/health">/api/health</a></li>
    <li><a href="/api/account-data">/api/account-data</a></li>
    <li><a href="/api/inventory-valuation">/api/inventory-valuation</a></li>
    <li><a href="/api/market-trends">/api/market-trends</a></li>
    <li><a href="/api/scan-history">/api/scan-history</a></li>
  </ul>
  <p>Game data changes seen while this page is open: <span id="changes">0</span></p>
</main>
<script>
  const status = document.getElementById('status');
  fetch('/api/health').then(r => r.json()).then(j => {
    status.textContent = j.ok ? 'healthy' : 'unhealthy';
    status.className = j.ok ? 'up' : 'down';
  }).catch(() => { status.textContent = 'unreachable'; status.className = 'down'; });
  let changes = 0;
  new EventSource('/api/events').addEventListener('data-updated', () => {
    document.getElementById('changes').textContent = String(++changes);
  });
</script>
</body>
</html>
)html";

constexpr std::array files{
    StaticFile{"/index.html", "text/html; charset=utf-8", placeholderPage},
};

}  // namespace

const StaticFile* findStaticFile(std::string_view path) {
    if (path == "/") path = "/index.html";
    for (const auto& file : files) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

}  // namespace velmora::devserver
