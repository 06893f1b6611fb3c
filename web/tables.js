// Where the module's tables are kept between runs: in a browser an IndexedDB
// database, in Node the user's cache directory, the same one the command
// line uses. A store restores every table it holds before the solver opens
// (the solver checks each against its digest and makes anew the ones that
// are damaged) and keeps every table the solver had to make.

// The cache files of the acceleration tables: a solver opened without
// acceleration reads none of them.
export const ACCELERATION_TABLES = ['TwistFlip_Prun', 'FlipSliceSym_Twist_Prun', 'CornerSym_UDEdge_Prun'];

export const isNode = typeof process === 'object' && process.versions != null && process.versions.node != null;

// $KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro when it is absolute, else
// $HOME/.cache/kelvaro, else "cache": the library's user_cache_dir().
export function userCacheDir(env = process.env) {
  if (env.KELVARO_CACHE) return env.KELVARO_CACHE;
  if (env.XDG_CACHE_HOME && env.XDG_CACHE_HOME.startsWith('/')) return `${env.XDG_CACHE_HOME}/kelvaro`;
  if (env.HOME) return `${env.HOME}/.cache/kelvaro`;
  return 'cache';
}

// The tables as files of a directory, one file a table named like it.
export async function directoryStore(dir = userCacheDir()) {
  const fs = await import('node:fs');
  const path = await import('node:path');
  let counter = 0;
  return {
    where: dir,
    read(names) {
      const tables = new Map();
      for (const name of names) {
        try {
          tables.set(name, new Uint8Array(fs.readFileSync(path.join(dir, name))));
        } catch {
          // missing or unreadable: the solver makes it
        }
      }
      return tables;
    },
    list() {
      try {
        return fs.readdirSync(dir, { withFileTypes: true })
          .filter((entry) => entry.isFile() && !entry.name.startsWith('.'))
          .map((entry) => entry.name);
      } catch {
        return [];
      }
    },
    // Written through a temporary file renamed into place, so that a
    // table's name never holds a partial file; false when it cannot be.
    write(name, bytes) {
      const temporary = path.join(dir, `.${name}.tmp.${process.pid}.${counter++}`);
      try {
        fs.mkdirSync(dir, { recursive: true });
        fs.writeFileSync(temporary, bytes);
        fs.renameSync(temporary, path.join(dir, name));
        return true;
      } catch {
        try { fs.unlinkSync(temporary); } catch { /* never made */ }
        return false;
      }
    },
  };
}

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

// The tables in the IndexedDB database `name`, one record a table.
export async function indexedDbStore(name = 'kelvaro') {
  const open = indexedDB.open(name, 1);
  open.onupgradeneeded = () => open.result.createObjectStore('tables');
  const db = await request(open);
  // Another page deleting or upgrading the database waits for this
  // connection: it gives way (the tables not yet written are then not kept).
  db.onversionchange = () => db.close();
  const store = (mode) => db.transaction('tables', mode).objectStore('tables');
  return {
    where: `IndexedDB ${name}`,
    async list() {
      return (await request(store('readonly').getAllKeys())).map(String);
    },
    async read(names) {
      const tables = new Map();
      const tx = store('readonly');
      const values = await Promise.all(names.map((n) => request(tx.get(n))));
      names.forEach((n, i) => { if (values[i] instanceof Uint8Array) tables.set(n, values[i]); });
      return tables;
    },
    // Done once the transaction has committed: a worker ended before that
    // would lose the table.
    async write(table, bytes) {
      let tx;
      try {
        tx = db.transaction('tables', 'readwrite');
        tx.objectStore('tables').put(bytes, table);
      } catch {
        return false;  // the connection was closed
      }
      return new Promise((resolve) => {
        tx.oncomplete = () => resolve(true);
        tx.onerror = tx.onabort = () => resolve(false);
      });
    },
    close() {
      db.close();
    },
  };
}

// The store a load uses when it is given none.
export function defaultStore() {
  if (isNode) return directoryStore();
  if (typeof indexedDB === 'object') return indexedDbStore();
  return null;
}
