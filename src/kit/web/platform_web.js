// The page's side of the kit's web platform (platform_web.cpp), put before the program's code
// (--pre-js): the canvas and its CSS box, the events queued for the pump, the wait for animation
// frames, and the end told in words.
// Needs: a page with <canvas id="corvantis">, TextDecoder's shift_jis (code page 932).
// Cannot: fullscreen (the program is windowed), pointer input beyond focus, sound.
var CorvantisWeb = {
  // The event kinds platform_web.cpp reads from the queue.
  kKeyDown: 1,
  kKeyUp: 2,
  kFocusLost: 3,
  kShown: 4,
  kRefit: 5,
  kClosing: 6,

  canvas: null,
  context: null,
  events: [],
  readKeys: new Set(),
  removers: [],
  // The pending wait's resolver: a closing page ends it at once.
  wake: null,
  frameIntervalMs: 1000 / 60,
  lastFrameMs: 0,
  // What the program wrote on stderr (a start-up failure's one line), shown with the end.
  errorLines: [],

  // 0, or 1 with no canvas, 2 with no 2D context.
  open(title, width, height) {
    document.title = title;
    const canvas = document.getElementById('corvantis');
    if (!(canvas instanceof HTMLCanvasElement)) return 1;
    const context = canvas.getContext('2d', {alpha: false});
    if (!context) return 2;
    this.canvas = canvas;
    this.context = context;
    canvas.width = width;
    canvas.height = height;
    // Fixed to the viewport: it makes the page no larger, so no scroll bar takes from the view.
    canvas.style.position = 'fixed';
    canvas.style.imageRendering = 'pixelated';
    canvas.tabIndex = 0;
    canvas.focus();
    this.listen(window, 'keydown', (e) => this.key(e, this.kKeyDown));
    this.listen(window, 'keyup', (e) => this.key(e, this.kKeyUp));
    this.listen(window, 'blur', () => this.queue(this.kFocusLost));
    this.listen(window, 'resize', () => this.queue(this.kRefit));
    this.listen(window, 'pagehide', () => this.close());
    this.listen(document, 'visibilitychange', () => {
      if (document.visibilityState === 'visible') this.queue(this.kShown);
    });
    this.listen(canvas, 'mousedown', () => canvas.focus());
    this.listen(canvas, 'contextrestored', () => this.queue(this.kShown));
    this.watchRatio();
    return 0;
  },

  listen(target, type, handler) {
    target.addEventListener(type, handler);
    this.removers.push(() => target.removeEventListener(type, handler));
  },

  // A media query matches one devicePixelRatio only: a new one is watched after each change.
  watchRatio() {
    const query = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    const changed = () => {
      remove();
      this.queue(this.kRefit);
      if (this.canvas) this.watchRatio();
    };
    query.addEventListener('change', changed);
    const remove = () => query.removeEventListener('change', changed);
    this.removers.push(remove);
  },

  queue(kind, code = '') {
    this.events.push({kind, code});
  },

  // The browser keeps its own use of a key only where the kit does not read it, and always for
  // Ctrl, Alt and Meta combinations and the F keys (reload, devtools, the browser's shortcuts).
  key(event, kind) {
    this.queue(kind, event.code);
    const ours = this.readKeys.has(event.code) && !/^F\d+$/.test(event.code);
    if (ours && !event.ctrlKey && !event.altKey && !event.metaKey) event.preventDefault();
  },

  close() {
    this.queue(this.kClosing);
    if (this.wake) this.wake();
  },

  place(left, top, width, height) {
    const style = this.canvas.style;
    style.left = `${left}px`;
    style.top = `${top}px`;
    style.width = `${width}px`;
    style.height = `${height}px`;
  },

  present(bytes, width, height) {
    this.context.putImageData(new ImageData(bytes, width, height), 0, 0);
  },

  // Animation frames until the deadline is nearer than half a frame (the next would overshoot it
  // more), at least one: the browser's turn to show the frame and run the page's events. None
  // come while the page is hidden, so a hidden page draws nothing.
  async waitForFrames(deadlineMs) {
    do {
      const frameMs = await new Promise((resolve) => {
        this.wake = () => resolve(-1);
        requestAnimationFrame(resolve);
      });
      this.wake = null;
      if (frameMs < 0) return;
      if (this.lastFrameMs > 0 && frameMs > this.lastFrameMs) {
        this.frameIntervalMs = frameMs - this.lastFrameMs;
      }
      this.lastFrameMs = frameMs;
    } while (deadlineMs - performance.now() > this.frameIntervalMs / 2);
  },

  shut() {
    for (const remove of this.removers) remove();
    this.removers = [];
    if (this.canvas) this.canvas.hidden = true;
    this.canvas = null;
    this.context = null;
    this.events = [];
  },

  // The desktop's exit status, in words for the user and in the root's data-exit-status for tools.
  ended(status) {
    const words = document.createElement('p');
    words.id = 'corvantis-end';
    words.setAttribute('role', 'status');
    words.textContent = [`Corvantis ended: status ${status}`, ...this.errorLines].join('\n');
    words.style.whiteSpace = 'pre-line';
    document.body.append(words);
    document.documentElement.dataset.exitStatus = String(status);
  },
};

Module['printErr'] = (line) => {
  console.error(line);
  CorvantisWeb.errorLines.push(line);
};
