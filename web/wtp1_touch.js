'use strict';
// The page on a touch screen: the on-screen keys, the help behind a button, and the phone's own
// keyboard for a name. Taps on the picture itself are the game's mouse (web_host.cpp).
(() => {
  const page = window.wtp1;
  const params = new URLSearchParams(location.search);
  const body = document.body;
  const pad = document.getElementById('pad');
  const padButton = document.getElementById('pad-button');
  const canvas = document.getElementById('canvas');
  const PAD_CHOICE = 'wtp1.keys';

  // Shown where the device has touch, or where the player asked (the Keys button, ?keys=1|0).
  function storedChoice() {
    try { return localStorage.getItem(PAD_CHOICE); } catch (e) { return null; }
  }
  function touchDevice() {
    return navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  }
  function padWanted() {
    if (params.has('keys')) return params.get('keys') !== '0';
    const choice = storedChoice();
    if (choice !== null) return choice === 'shown';
    return touchDevice();
  }
  function showPad(shown) {
    body.classList.toggle('pad', shown);
    pad.hidden = !shown;
    padButton.setAttribute('aria-pressed', String(shown));
  }
  padButton.addEventListener('click', () => {
    const shown = !body.classList.contains('pad');
    showPad(shown);
    try { localStorage.setItem(PAD_CHOICE, shown ? 'shown' : 'hidden'); } catch (e) { /* kept for now */ }
  });
  showPad(padWanted());

  // A key as the keyboard would send it: the place (code) and what it types (key). The game
  // takes both from the window's events, whoever sent them.
  function codeOf(key) {
    if (/^[a-z]$/i.test(key)) return 'Key' + key.toUpperCase();
    if (/^[0-9]$/.test(key)) return 'Digit' + key;
    if (key === ' ') return 'Space';
    return key;  // Enter, Escape, Backspace, F1, ArrowUp, PageUp, ...: the same name
  }
  function send(type, key, code, shiftKey) {
    window.dispatchEvent(new KeyboardEvent(type, { key, code, shiftKey, bubbles: true, cancelable: true }));
  }
  // data-key: a KeyboardEvent.key, or Shift+ and the letter.
  function strokesOf(dataKey) {
    const shifted = dataKey.startsWith('Shift+');
    const key = shifted ? dataKey.slice('Shift+'.length) : dataKey;
    return { shifted, key, code: codeOf(key) };
  }
  function press(dataKey) {
    const s = strokesOf(dataKey);
    if (s.shifted) send('keydown', 'Shift', 'ShiftLeft', true);
    send('keydown', s.key, s.code, s.shifted);
  }
  function release(dataKey) {
    const s = strokesOf(dataKey);
    send('keyup', s.key, s.code, s.shifted);
    if (s.shifted) send('keyup', 'Shift', 'ShiftLeft', false);
  }

  // A key is down while a finger (or the mouse) holds it, as on the keyboard.
  for (const button of pad.querySelectorAll('button[data-key]')) {
    const dataKey = button.dataset.key;
    let pointer = null;
    const up = (e) => {
      if (e.pointerId !== pointer) return;
      pointer = null;
      button.classList.remove('held');
      release(dataKey);
    };
    button.addEventListener('pointerdown', (e) => {
      // No focus taken from the game, no mouse events made up from the touch.
      e.preventDefault();
      if (pointer !== null) return;
      pointer = e.pointerId;
      try { button.setPointerCapture(e.pointerId); } catch (err) { /* released already */ }
      button.classList.add('held');
      press(dataKey);
    });
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
  }
  // A finger held still on the picture or a key is the game's, not the browser's menu.
  for (const element of [canvas, pad]) {
    element.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // The help line of the bar (the same text, wtp1_lang.js), behind a button where it does not fit.
  const help = document.getElementById('help');
  document.getElementById('help-button').addEventListener('click', () => { help.hidden = false; });
  document.getElementById('help-close').addEventListener('click', () => {
    help.hidden = true;
    canvas.focus();
  });

  // The name for the hiscore list from the phone's own keyboard: what the field gains or loses
  // goes to the game as characters and Backspace. A key of a real keyboard reaches the game
  // directly (and the game keeps it out of the field).
  const form = document.getElementById('name-entry');
  const field = document.getElementById('name-field');
  let typed = [];
  function type(key, code) {
    send('keydown', key, code, false);
    send('keyup', key, code, false);
  }
  field.addEventListener('input', () => {
    const now = Array.from(field.value);
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    for (let i = same; i < typed.length; ++i) type('Backspace', 'Backspace');
    for (const c of now.slice(same)) type(c, '');
    typed = now;
  });
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    type('Enter', 'Enter');
  });
  page.textWanted = (wanted) => {
    page.textEntry = wanted;
    const shown = wanted && body.classList.contains('pad');
    form.hidden = !shown;
    field.value = '';
    typed = [];
    if (shown) field.focus();
    else if (document.activeElement === field) canvas.focus();
  };
})();
