// The worker that a page's solver runs in: it loads the module, opens the
// solver (reporting the tables' progress) and answers each call in turn.
import { Kelvaro } from './kelvaro.js';

let solver = null;
const queue = [];

function answer({ id, method, args }) {
  try {
    postMessage({ id, result: solver[method](...args) });
  } catch (error) {
    postMessage({ id, error: String(error?.message ?? error) });
  }
}

onmessage = async ({ data }) => {
  if (data.load) {
    try {
      solver = await Kelvaro.loadHere({
        ...data.load,
        onProgress: (fraction, table) => postMessage({ progress: { fraction, table } }),
        onMessage: (kind, text) => postMessage({ message: { kind, text } }),
      });
      postMessage({ loaded: { report: solver.report, version: solver.version } });
      queue.splice(0).forEach(answer);
    } catch (error) {
      postMessage({ failed: String(error?.message ?? error) });
    }
    return;
  }
  if (solver) answer(data);
  else queue.push(data);
};
