// Keeps the page's files, so that a second visit plays with no network at all. VERSION is the
// hash of the files (web/finish_site.sh writes it): a new build gives a new worker, which fills
// a new cache and drops the old one. Files are served from the cache first; anything else (a
// file not in the list) goes to the network as usual.
const VERSION = '@VERSION@';
const CACHE = `greytide-${VERSION}`;
const FILES = [
  './', 'index.html', 'page.js', 'page.css', 'greytide.js', 'greytide.wasm', 'greytide.data',
  'mixer-worklet.js', 'greytide-mixer.wasm', 'manifest.webmanifest', 'greytide.png',
  'libxmp-COPYING.LIB', 'scenes.json',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('greytide-') &&
                                                        name !== CACHE)
                                      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
