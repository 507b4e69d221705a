// How the About area talks to the hub.
const AboutApi = (() => {
  // No secret: another site cannot have a browser send this header without a preflight, which the hub never answers.
  const POST_HEADERS = { "Authorization": "HubKey -", "Content-Type": "application/json" };

  /** Gives { status, json }, with status 0 and an error when there was no answer in JSON. */
  async function ask(url, options) {
    try {
      const answer = await fetch(url, { cache: "no-store", ...options });
      return { status: answer.status, json: await answer.json() };
    } catch (error) {
      return { status: 0, json: { ok: false, error: `the hub didn't answer (${error})` } };
    }
  }

  return {
    get: (url) => ask(url),
    post: (url, body) => ask(url, { method: "POST", headers: POST_HEADERS, body: JSON.stringify(body) }),

    /** A refusal's error with a full stop, and then its fix. */
    refusalText: ({ status, json }) => `${json.error || `HTTP ${status}`}.${json.fix ? ` ${json.fix}` : ""}`,
  };
})();
