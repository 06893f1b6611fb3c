// The worker that a page's solver runs in: it loads the module, opens the
// solver (reporting the tables' progress) and answers each call in turn,
// the calls of one message in one message.
import { Kelvaro } from './kelvaro.js';

let solver = null;
const queue = [];

function answer({ id, method, args }) {
  try {
    return { id, result: solver[method](...args) };
  } catch (error) {
    return { id, error: String(error?.message ?? error) };
  }
}

function answerAll(calls) {
  postMessage({ answers: calls.map(answer) });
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
      answerAll(queue.splice(0).flat());
    } catch (error) {
      postMessage({ failed: String(error?.message ?? error) });
    }
    return;
  }
  if (solver) answerAll(data.calls);
  else queue.push(data.calls);
};
