// The sync cues of a module as `greytide-syncs list` gives them, for the tests that hold the
// page's and the mixer's sync events against them.

// Cue lines of `greytide-syncs list`: position, row, value and the time first heard, in ms,
// in the order listed; cues never played are left out.
export function listedCues(text) {
  const list = [];
  for (const line of text.split('\n')) {
    const cue = /^(\d+) (\d+) (\d+)\s+# W[0-9A-F]+ at (\d+):(\d+)\.(\d+)/.exec(line);
    if (cue) {
      const [, position, row, value, minutes, seconds, ms] = cue.map(Number);
      list.push({ position, row, value, ms: (minutes * 60 + seconds) * 1000 + ms });
    }
  }
  return list;
}
