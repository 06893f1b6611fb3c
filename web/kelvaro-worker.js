// The page's side of a solver in a Web Worker (worker.js): the methods of
// Kelvaro, each returning a promise of its answer.
import { METHODS } from './kelvaro.js';

export class KelvaroWorker {
  #worker;
  #pending = new Map();
  #next = 0;
  #outbox = [];
  #closing = false;

  constructor(worker, loaded) {
    this.#worker = worker;
    this.report = loaded.report;
    this.version = loaded.version;
    this.accelerated = loaded.report.tables.some((t) => t.acceleration);
    for (const method of METHODS) this[method] = (...args) => this.#send(method, args);
    this.promises = this;
  }

  static load({ accelerate = false, onProgress, onMessage } = {}) {
    const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
    return new Promise((resolve, reject) => {
      let solver = null;
      worker.onerror = (event) => reject(new Error(event.message || 'the solver worker failed'));
      worker.onmessage = ({ data }) => {
        if (data.progress) onProgress?.(data.progress.fraction, data.progress.table);
        else if (data.message) onMessage?.(data.message.kind, data.message.text);
        else if (data.failed) reject(new Error(data.failed));
        else if (data.loaded) resolve(solver = new KelvaroWorker(worker, data.loaded));
        else if (data.answers) solver?.#settle(data.answers);
      };
      worker.postMessage({ load: { accelerate } });
    });
  }

  // The calls made together (in one run of the page's code, such as the
  // moves of a solution asked for at once) go to the worker in one message
  // and come back in one: each message is a wait for the other thread.
  #send(method, args) {
    if (this.#closing) return Promise.reject(new Error('the solver was closed'));
    const id = this.#next++;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject });
      if (this.#outbox.push({ id, method, args }) === 1) queueMicrotask(() => this.#post());
    });
  }

  #post() {
    const calls = this.#outbox.splice(0);
    try {
      this.#worker.postMessage({ calls });
    } catch (error) {
      // An argument that cannot be sent: the calls sent with it fail.
      this.#settle(calls.map(({ id }) => ({ id, error: String(error?.message ?? error) })));
    }
  }

  #settle(answers) {
    for (const { id, result, error } of answers) {
      const call = this.#pending.get(id);
      this.#pending.delete(id);
      if (error !== undefined) call?.reject(new Error(error));
      else call?.resolve(result);
    }
    if (this.#closing && this.#pending.size === 0) this.#worker.terminate();
  }

  // Ends the worker once the calls made so far are answered; later calls
  // are refused.
  close() {
    this.#closing = true;
    if (this.#pending.size === 0) this.#worker.terminate();
  }

  // Ends the worker; calls still waiting are refused.
  terminate() {
    this.#worker.terminate();
    for (const call of this.#pending.values()) call.reject(new Error('the solver was terminated'));
    this.#pending.clear();
  }
}
