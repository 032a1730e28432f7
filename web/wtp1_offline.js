'use strict';
// Play offline: the service worker wtp1_sw.js keeps the page's files once they have come.
// Browsers give workers only to secure pages (https://, localhost, 127.0.0.1); elsewhere
// (file://, plain http from another machine) the page runs from the network as before.
// window.wtp1Offline.ready resolves to true once a worker of the page is active, that is once
// every file of the page is kept; to false where there is none or it failed (.error says why).
// It waits for the page's files: on a page that could not load them it does not settle.
(() => {
  const offline = { supported: false, error: null, ready: Promise.resolve(false) };
  window.wtp1Offline = offline;
  if (!window.isSecureContext || !('serviceWorker' in navigator)) return;
  offline.supported = true;

  // The worker copies the files once the page has downloaded the large ones: then it finds them
  // in the browser's HTTP cache instead of downloading them a second time beside the page.
  const LARGE = ['wtp1.wasm', 'wtp1.data', 'wtp1.js'];
  const arrived = new Promise((resolve) => {
    const seen = new Set();
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        const name = new URL(entry.name).pathname.split('/').pop();
        if (LARGE.includes(name)) seen.add(name);
      }
      if (seen.size === LARGE.length) {
        observer.disconnect();
        resolve();
      }
    });
    observer.observe({ type: 'resource', buffered: true });
  });

  // A worker that could not keep every file (one missing on the server) is given up: false.
  function keeps(registration) {
    if (registration.active) return true;
    const worker = registration.installing || registration.waiting;
    if (!worker) throw new Error('the service worker could not keep the page\'s files');
    return new Promise((resolve, reject) => {
      worker.addEventListener('statechange', () => {
        if (worker.state === 'activated') resolve(true);
        if (worker.state === 'redundant') {
          reject(new Error('the service worker could not keep the page\'s files'));
        }
      });
    });
  }

  offline.ready = arrived
    .then(() => navigator.serviceWorker.register('wtp1_sw.js'))
    .then(keeps)
    .catch((e) => {
      offline.error = String(e && e.message ? e.message : e);
      console.warn('the page will not play offline: ' + offline.error);
      return false;
    });
})();
