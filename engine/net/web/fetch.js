// The page's side of engine/net/web/HttpFetch.cpp: fetch() with the limits
// the desktop's libcurl requests keep (timeouts, answer size, http/https only).
mergeInto(LibraryManager.library, {
  // The request's texts are read at once; the answer goes back through tb_http_done.
  tb_fetch_start: function (id, method, url, body, bodyLength, headers, connectTimeoutMs, timeoutMs, maxBytes) {
    const done = (status, bytes, error) => {
      let ptr = 0;
      let len = 0;
      if (bytes && bytes.length) {
        len = bytes.length;
        ptr = _malloc(len);
        HEAPU8.set(bytes, ptr);
      }
      const errPtr = error ? allocateUTF8(error) : 0;
      _tb_http_done(id, status, ptr, len, errPtr);
      if (ptr) _free(ptr);
      if (errPtr) _free(errPtr);
    };
    const target = UTF8ToString(url);
    if (!/^https?:/i.test(target)) {
      done(0, null, 'only http and https are spoken');
      return;
    }
    const init = { method: UTF8ToString(method), headers: JSON.parse(UTF8ToString(headers)), redirect: 'follow' };
    if (init.method === 'POST') init.body = HEAPU8.slice(body, body + bodyLength);
    const controller = new AbortController();
    init.signal = controller.signal;
    let answered = false;
    const connectTimer = setTimeout(() => { if (!answered) controller.abort(); }, connectTimeoutMs);
    const wholeTimer = setTimeout(() => controller.abort(), timeoutMs);
    const tooLarge = 'answer larger than ' + maxBytes + ' bytes';
    fetch(target, init)
      .then(async (response) => {
        answered = true;
        clearTimeout(connectTimer);
        if (Number(response.headers.get('Content-Length') || 0) > maxBytes) throw new Error(tooLarge);
        const bytes = new Uint8Array(await response.arrayBuffer());
        if (bytes.length > maxBytes) throw new Error(tooLarge);
        clearTimeout(wholeTimer);
        done(response.status, bytes, '');
      })
      .catch((e) => {
        clearTimeout(connectTimer);
        clearTimeout(wholeTimer);
        done(0, null, e && e.name === 'AbortError' ? 'timed out' : String((e && e.message) || e));
      });
  },

  tb_navigator_online: function () {
    return typeof navigator === 'undefined' || navigator.onLine ? 1 : 0;
  },
});
