// Faults of a browser's sound output, made on purpose for the page's tests (web/test/engines.mjs
// puts this into the page before the page's own scripts, with the fault's name):
//   output-clock   the output timestamp on a clock of its own that runs twice as fast as the
//                  page's, as WebKit's does (its performanceTime twice the page's clock);
//   context-clocks that, and the context's current time running twice as fast as the output
//                  plays: no clock of the context can be believed;
//   no-output      an output that never starts: the context stays suspended and resume() never
//                  settles, as in Firefox on a machine with no sound device.
// (The worklet failing and the page hidden and shown are made by the tests themselves.)
// eslint-disable-next-line no-unused-vars
function makeFault(name) {
  const Context = window.AudioContext;
  const base = Object.getPrototypeOf(Context.prototype);
  if (name === 'output-clock' || name === 'context-clocks') {
    const stamp = Context.prototype.getOutputTimestamp;
    Context.prototype.getOutputTimestamp = function () {
      const real = stamp ? stamp.call(this) : { contextTime: this.currentTime,
                                               performanceTime: performance.now() };
      return { contextTime: real.contextTime, performanceTime: 2 * performance.now() };
    };
  }
  if (name === 'context-clocks') {
    const time = Object.getOwnPropertyDescriptor(base, 'currentTime').get;
    Object.defineProperty(base, 'currentTime', {
      configurable: true,
      get() { return 2 * time.call(this); },
    });
  }
  if (name === 'no-output') {
    const suspend = base.suspend || Context.prototype.suspend;
    window.AudioContext = class extends Context {
      constructor(options) {
        super(options);
        suspend.call(this);
      }

      resume() {
        return new Promise(() => {});
      }
    };
  }
}
