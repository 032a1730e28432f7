'use strict';
// The page's language, German or English, and its texts in both. The game reads its language
// at start (--lang), so the page hands it the same one: ?lang=de|en in the address, else the
// player's choice on the bar (kept in localStorage), else the browser's first of German and
// English, English where it names neither (anyone may open the page, and more of them read
// English than German).
(() => {
  const LANGUAGES = ['de', 'en'];
  const STORE_KEY = 'wtp1-lang';

  // {0}, {1}, ... stand for the arguments of text().
  const TEXTS = {
    en: {
      nameField: 'Tap here to type your name',
      nameFieldLabel: 'Your name for the hiscore list',
      loading: 'Loading the game…',
      again: 'Play again',
      howToPlay: 'How to play',
      touchHelp: 'On a touch screen a tap on the picture is a click there, a finger held still is ' +
        'the right button, and a finger that moves moves the pointer. The keys beside the picture ' +
        'type what the screen asks for; ⇧H and ⇧P are Shift+H and Shift+P.',
      backToGame: 'Back to the game',
      keysLabel: 'Keys',
      space: 'Space',
      backspace: 'Backspace',
      pageUp: 'Page Up',
      pageDown: 'Page Down',
      left: 'Left',
      up: 'Up',
      down: 'Down',
      right: 'Right',
      videoPanel: 'A video as a puzzle',
      picture: 'Picture',
      fitCrop: 'fills the screen (edges cut)',
      fitPad: 'whole (black bars)',
      length: 'Length',
      first: 'first {0} s',
      makePuzzle: 'Make the puzzle',
      cancel: 'Cancel',
      close: 'Close',
      barKeys: 'Keys as on the PC: B begins, Esc ends, F1 the menu in a game. A click on the ' +
        'picture takes the mouse; Esc then only lets it go, as Ctrl+F10 does. Alt+Enter: full ' +
        'screen. Your own FLI files go to drive D: (S searches).',
      addFiles: 'Add FLI files…',
      videoPick: 'Video as puzzle…',
      removeFiles: 'Remove my files',
      fullScreen: 'Full screen',
      language: 'Language',
      restartAsk: 'The game starts again in English. A puzzle being played and a name not yet ' +
        'entered are lost; the hiscores and your files on D: stay.',
      restartNow: 'Start again now',
      restartLater: 'At the next start',
      notFileName: 'not a file name',
      controlCharacters: 'control characters in the name',
      nameTooLong: 'name too long',
      notFli: 'not an FLI file',
      tooLarge: 'larger than 256 MB, the most the page keeps',
      unreadable: 'the browser could not read it ({0})',
      unwritable: 'it could not be written ({0})',
      noDosName: 'DOS would not show this name',
      onD: 'On D: {0}',
      notTaken: 'not taken: {0}',
      noFiles: 'no files',
      notStored: ' (not stored)',
      stillLoading: 'The game is still loading: add the files once it runs',
      stillLoadingVideo: 'The game is still loading: add the video once it runs',
      dEmpty: 'D: is empty',
      stopped: 'The game stopped: {0}',
      ended: 'The program has ended.',
      loadingShare: 'Loading the game… {0} % of {1}',
      loadingSoFar: 'Loading the game… {0}',
      reloadToRetry: '{0} Reload the page to try again.',
      noAnswer: '{0} could not be loaded (no answer from the server).',
      httpStatus: '{0} could not be loaded (HTTP {1}).',
      brokeOff: '{0} could not be loaded (the transfer broke off).',
      noWasmProgram: 'wtp1.wasm could not be loaded (it is no WebAssembly program this browser ' +
        'can run).',
      notLoaded: '{0} could not be loaded.',
      noWebAssembly: 'This browser cannot run WebAssembly, which the game needs.',
      abort: 'The game stopped with an error ({0}).',
      aboutLeft: 'about {0} left',
      videoTooLarge: 'larger than 2 GB, more than the page takes',
      noPictures: 'the browser gave no pictures of it',
      cannotImport: 'it cannot be imported: {0}',
      cannotDecode: 'the browser cannot decode this video',
      cannotDecodeGif: 'the browser cannot decode this GIF',
      stoppedPlaying: 'the video stopped playing',
      cannotPlay: 'the browser cannot play this video ({0})',
      notRunning: 'the game is not running',
      notPutOnD: '{0} could not be put on D: ({1})',
      storageFull: 'the browser\'s storage is full: {0} could not be kept',
      keptFirst: 'kept the first {0} s of its {1}',
      making: 'Making a puzzle of {0}…',
      damaged: 'the file is damaged: what could not be decoded was left out',
      onlyRead: 'only {0} of the {1} could be read: the file is damaged or cut off',
      cannotImportWhy: 'it cannot be imported ({0})',
      madeOnD: 'On D: {0}, made in {1}{2}. S in the game finds it.',
      importFailed: 'the import failed ({0})',
      nothingStored: '{0}: {1}. Nothing was stored.',
      asPuzzle: '{0} as a puzzle:',
      cancelled: 'Cancelled: nothing was stored.',
      importerNotLoaded: 'the importer could not be loaded',
    },
    de: {
      nameField: 'Hier tippen, um den Namen einzugeben',
      nameFieldLabel: 'Dein Name für die Hitliste',
      loading: 'Das Spiel wird geladen…',
      again: 'Noch einmal spielen',
      howToPlay: 'So wird gespielt',
      touchHelp: 'Auf einem Touchscreen ist ein Tippen auf das Bild ein Klick dort, ein ruhig ' +
        'gehaltener Finger die rechte Taste, und ein Finger, der sich bewegt, bewegt den Zeiger. ' +
        'Die Tasten neben dem Bild tippen, was der Bildschirm verlangt; ⇧H und ⇧P sind Umschalt+H ' +
        'und Umschalt+P.',
      backToGame: 'Zurück zum Spiel',
      keysLabel: 'Tasten',
      space: 'Leer',
      backspace: 'Rücktaste',
      pageUp: 'Bild auf',
      pageDown: 'Bild ab',
      left: 'Links',
      up: 'Hoch',
      down: 'Runter',
      right: 'Rechts',
      videoPanel: 'Ein Video als Puzzle',
      picture: 'Bild',
      fitCrop: 'füllt den Schirm (Ränder abgeschnitten)',
      fitPad: 'ganz (schwarze Balken)',
      length: 'Länge',
      first: 'die ersten {0} s',
      makePuzzle: 'Puzzle machen',
      cancel: 'Abbrechen',
      close: 'Schließen',
      barKeys: 'Tasten wie am PC: B beginnt, Esc beendet, F1 ist im Spiel das Menü. Ein Klick ' +
        'ins Bild fängt die Maus; Esc gibt sie dann nur frei, wie Strg+F10. Alt+Enter: Vollbild. ' +
        'Eigene FLI-Dateien kommen auf Laufwerk D: (S sucht).',
      addFiles: 'FLI-Dateien hinzufügen…',
      videoPick: 'Video als Puzzle…',
      removeFiles: 'Meine Dateien entfernen',
      fullScreen: 'Vollbild',
      language: 'Sprache',
      restartAsk: 'Das Spiel beginnt neu auf Deutsch. Ein laufendes Puzzle und ein noch nicht ' +
        'eingegebener Name gehen verloren; die Hitliste und deine Dateien auf D: bleiben.',
      restartNow: 'Jetzt neu beginnen',
      restartLater: 'Beim nächsten Start',
      notFileName: 'kein Dateiname',
      controlCharacters: 'Steuerzeichen im Namen',
      nameTooLong: 'Name zu lang',
      notFli: 'keine FLI-Datei',
      tooLarge: 'größer als 256 MB, mehr als die Seite behält',
      unreadable: 'der Browser konnte sie nicht lesen ({0})',
      unwritable: 'sie konnte nicht geschrieben werden ({0})',
      noDosName: 'DOS würde diesen Namen nicht zeigen',
      onD: 'Auf D: {0}',
      notTaken: 'nicht übernommen: {0}',
      noFiles: 'keine Dateien',
      notStored: ' (nicht gespeichert)',
      stillLoading: 'Das Spiel lädt noch: die Dateien hinzufügen, sobald es läuft',
      stillLoadingVideo: 'Das Spiel lädt noch: das Video hinzufügen, sobald es läuft',
      dEmpty: 'D: ist leer',
      stopped: 'Das Spiel hat angehalten: {0}',
      ended: 'Das Programm ist beendet.',
      loadingShare: 'Das Spiel wird geladen… {0} % von {1}',
      loadingSoFar: 'Das Spiel wird geladen… {0}',
      reloadToRetry: '{0} Die Seite neu laden, um es noch einmal zu versuchen.',
      noAnswer: '{0} konnte nicht geladen werden (keine Antwort vom Server).',
      httpStatus: '{0} konnte nicht geladen werden (HTTP {1}).',
      brokeOff: '{0} konnte nicht geladen werden (die Übertragung brach ab).',
      noWasmProgram: 'wtp1.wasm konnte nicht geladen werden (es ist kein WebAssembly-Programm, ' +
        'das dieser Browser ausführen kann).',
      notLoaded: '{0} konnte nicht geladen werden.',
      noWebAssembly: 'Dieser Browser kann kein WebAssembly ausführen, das das Spiel braucht.',
      abort: 'Das Spiel hat mit einem Fehler angehalten ({0}).',
      aboutLeft: 'noch etwa {0}',
      videoTooLarge: 'größer als 2 GB, mehr als die Seite nimmt',
      noPictures: 'der Browser gab keine Bilder davon',
      cannotImport: 'es lässt sich nicht übernehmen: {0}',
      cannotDecode: 'der Browser kann dieses Video nicht entschlüsseln',
      cannotDecodeGif: 'der Browser kann dieses GIF nicht entschlüsseln',
      stoppedPlaying: 'das Video hörte auf zu spielen',
      cannotPlay: 'der Browser kann dieses Video nicht abspielen ({0})',
      notRunning: 'das Spiel läuft nicht',
      notPutOnD: '{0} konnte nicht auf D: gelegt werden ({1})',
      storageFull: 'der Speicher des Browsers ist voll: {0} konnte nicht behalten werden',
      keptFirst: 'die ersten {0} s von {1} behalten',
      making: 'Ein Puzzle aus {0} wird gemacht…',
      damaged: 'die Datei ist beschädigt: was sich nicht entschlüsseln ließ, ist ausgelassen',
      onlyRead: 'nur {0} von {1} ließen sich lesen: die Datei ist beschädigt oder abgeschnitten',
      cannotImportWhy: 'es lässt sich nicht übernehmen ({0})',
      madeOnD: 'Auf D: {0}, gemacht in {1}{2}. S im Spiel findet es.',
      importFailed: 'die Übernahme schlug fehl ({0})',
      nothingStored: '{0}: {1}. Nichts wurde gespeichert.',
      asPuzzle: '{0} als Puzzle:',
      cancelled: 'Abgebrochen: nichts wurde gespeichert.',
      importerNotLoaded: 'das Umwandlungsprogramm konnte nicht geladen werden',
    },
  };

  const known = (lang) => (LANGUAGES.includes(lang) ? lang : null);

  function stored() {
    try {
      return known(localStorage.getItem(STORE_KEY));
    } catch (e) {
      return null;  // storage switched off: the choice lasts as long as the page
    }
  }

  // The first of the browser's languages that is German or English decides.
  function fromBrowser(languages) {
    for (const tag of languages) {
      const primary = known(String(tag).toLowerCase().split(/[-_]/)[0]);
      if (primary) return primary;
    }
    return 'en';
  }

  function browserLanguages() {
    if (Array.isArray(navigator.languages) && navigator.languages.length > 0) {
      return navigator.languages;
    }
    return navigator.language ? [navigator.language] : [];
  }

  const address = known(new URLSearchParams(location.search).get('lang'));
  const lang = {
    // The language the game was started in; chosen may differ until it starts again.
    running: address ?? stored() ?? fromBrowser(browserLanguages()),
    chosen: null,
    fromBrowser,
    text(key, ...args) {
      const template = TEXTS[this.chosen][key] ?? TEXTS.en[key];
      return template.replace(/\{(\d)\}/g, (_, n) => String(args[Number(n)]));
    },
    // Remembers the choice and shows the page in it; the game follows when it starts again.
    choose(chosen) {
      this.chosen = chosen;
      try {
        localStorage.setItem(STORE_KEY, chosen);
      } catch (e) { /* not remembered */ }
      // The address's language would outvote the choice at the next load.
      const params = new URLSearchParams(location.search);
      if (params.has('lang')) {
        params.set('lang', chosen);
        history.replaceState(history.state, '', '?' + params.toString() + location.hash);
      }
      this.apply();
    },
    // The page's own texts: data-text is an element's text, data-text-label its aria-label,
    // data-text-placeholder its placeholder.
    apply() {
      document.documentElement.lang = this.chosen;
      for (const element of document.querySelectorAll('[data-text]')) {
        const [key, ...args] = element.dataset.text.split(' ');
        element.textContent = this.text(key, ...args);
      }
      for (const element of document.querySelectorAll('[data-text-label]')) {
        element.setAttribute('aria-label', this.text(element.dataset.textLabel));
      }
      for (const element of document.querySelectorAll('[data-text-placeholder]')) {
        element.placeholder = this.text(element.dataset.textPlaceholder);
      }
      for (const button of document.querySelectorAll('#lang button')) {
        button.setAttribute('aria-pressed', String(button.dataset.lang === this.chosen));
      }
    },
  };
  lang.chosen = lang.running;
  window.wtp1Lang = lang;
  lang.apply();
})();
