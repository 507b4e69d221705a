// The feedback dialog. The hub signs and sends the message; the page only asks how that went.
(() => {
  const { byId, showText } = HubDom;

  const STATUS_PERIOD_MS = 1000;
  const FURTHER_STATUS_POLLS = 40;
  const EMAIL_ADDRESS = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;
  const USUAL_RECEIPT = "Vornholt has your message.";

  const dialog = byId("feedbackdlg");
  const ratingButtons = [...dialog.querySelectorAll(".vq-feedback__option")];
  let rating = "";
  let sending = false;

  function setRating(chosen) {
    rating = chosen;
    for (const button of ratingButtons) button.setAttribute("aria-pressed", button.dataset.rating === chosen);
  }

  function setSending(busy) {
    sending = busy;
    HubShell.setModalBusy(busy);
    for (const control of dialog.querySelectorAll("button, input, textarea")) control.disabled = busy;
    byId("fb-spinner").hidden = !busy;
    byId("fb-send-icon").hidden = busy;
    byId("fb-send-text").textContent = busy ? "Sending…" : "Send";
  }

  function countComment() {
    byId("fb-count").textContent = [...byId("fb-comments").value].length;
  }

  function showAddressProblem(problem) {
    byId("fb-email-msg-text").textContent = problem;
    byId("fb-email-msg").hidden = !problem;
    byId("fb-email").setAttribute("aria-invalid", Boolean(problem));
  }

  function followReplyBox() {
    const wanted = byId("fb-reply").checked;
    byId("fb-email-field").hidden = !wanted;
    if (wanted) return;
    byId("fb-email").value = ""; // An address left behind must never be sent.
    showAddressProblem("");
  }

  function showView({ sent }) {
    byId("fb-form").hidden = byId("fb-actions").hidden = sent;
    byId("fb-sent").hidden = byId("fb-sent-actions").hidden = !sent;
  }

  function open() {
    byId("fb-form").reset();
    byId("fb-error").hidden = true;
    setRating("");
    countComment();
    followReplyBox();
    showView({ sent: false });
    setSending(false);
    HubShell.openModal("feedbackdlg", ratingButtons[0], byId("openfeedback"));
  }

  function showError(text) {
    setSending(false);
    byId("fb-error-text").textContent = text;
    byId("fb-error").hidden = false;
    byId("fb-error").scrollIntoView({ block: "nearest" });
    byId("fb-send").focus(); // Disabling it took the focus out of the dialog.
  }

  function showSent(email, receipt) {
    setSending(false);
    showView({ sent: true });
    byId("fb-sent-email").textContent = email;
    byId("fb-sent-reply").hidden = !email;
    showText(byId("fb-sent-detail"), receipt === USUAL_RECEIPT ? "" : receipt);
    byId("fb-close").focus();
  }

  async function awaitDelivery(id, email, pollsLeft = FURTHER_STATUS_POLLS) {
    const { json } = await AboutApi.get(`/api/feedback/status?id=${encodeURIComponent(id)}`);
    if (json.state === "sent") return showSent(email, json.message);
    if (json.state === "failed") return showError(json.message || "The feedback service refused it.");
    if (pollsLeft > 0) return setTimeout(awaitDelivery, STATUS_PERIOD_MS, id, email, pollsLeft - 1);
    showError("The feedback service hasn't answered. The hub keeps trying until its time limit; check the hub's log.");
  }

  function addressProblem(email) {
    if (!email) return "Enter an email address so support can reply to you.";
    return EMAIL_ADDRESS.test(email) ? "" : "That does not look like an email address.";
  }

  async function submit(event) {
    event.preventDefault();
    if (sending) return;
    const reply = byId("fb-reply").checked;
    const email = reply ? byId("fb-email").value.trim() : "";
    const message = byId("fb-comments").value.trim();

    byId("fb-error").hidden = true;
    if (reply && addressProblem(email)) {
      showAddressProblem(addressProblem(email));
      byId("fb-email").focus();
      return;
    }
    if (!message && !rating) return showError("Choose a rating or write a comment first.");

    setSending(true);
    const diagnostics = byId("fb-diag").checked;
    const answer = await AboutApi.post("/api/feedback", { message, rating, reply, email, diagnostics });
    if (answer.status === 202 && answer.json.id) return awaitDelivery(answer.json.id, email);
    const refusal = AboutApi.refusalText(answer);
    showError(refusal[0].toUpperCase() + refusal.slice(1));
  }

  async function loadAvailability() {
    const { status, json } = await AboutApi.get("/api/feedback/info");
    byId("fb-service").textContent = json.service || "(unknown)";
    byId("fb-diagtext").textContent = json.diagnostics ?? "";
    if (status === 200 && json.available === true) {
      byId("openfeedback").disabled = false;
      return;
    }
    byId("whyunavailable").textContent = status === 200 ? json.reason ?? "" : json.error || "The hub didn't answer.";
    byId("unavailable").hidden = false;
    byId("feedbackrow").hidden = true;
  }

  byId("openfeedback").addEventListener("click", open);
  for (const button of ratingButtons) {
    button.addEventListener("click", () => setRating(button.dataset.rating === rating ? "" : button.dataset.rating));
  }
  byId("fb-comments").addEventListener("input", countComment);
  byId("fb-reply").addEventListener("change", followReplyBox);
  byId("fb-email").addEventListener("input", () => showAddressProblem(""));
  byId("fb-form").addEventListener("submit", submit);
  for (const id of ["fb-cancel", "fb-close"]) byId(id).addEventListener("click", () => HubShell.closeModal());
  loadAvailability();
})();
