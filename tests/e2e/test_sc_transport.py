"""The BACnet/SC transport inside the running program."""


def test_a_hub_without_certificates_warns_once_that_it_is_unreachable(start_hub):
    hub = start_hub(terminal=True)
    hub.wait_for("BACnet/SC is NOT listening")
    hub.type("m")
    hub.wait_for(r"BACnet/SC hub connections: 0 / 4 ")
    assert hub.output.count("BACnet/SC is NOT listening") == 1


def test_the_revocation_list_is_watched(start_hub, authority, hub_identity, tmp_path):
    hub = start_hub()
    revocation_list = tmp_path / "certs" / "issuer-crl.pem"
    revocation_list.write_bytes(authority.revocation_list(authority.issue("stolen")))
    hub.wait_for('issuer-crl.pem" changed - reloading BACnet/SC TLS')
    revocation_list.unlink()
    hub.wait_for('issuer-crl.pem" removed - reloading BACnet/SC TLS')
    assert "not reloading certificates" not in hub.output


def test_the_key_log_is_announced_and_never_joins_other_data(start_hub, run_hub, tmp_path):
    assert "TLS KEY LOG ON" in start_hub("--sc-keylog-file", "keys.log").output

    (tmp_path / "used.log").write_text("x")
    refused = run_hub("--sc-keylog-file", "used.log")
    assert refused.returncode == 1
    assert 'Error: --sc-keylog-file: refusing to write TLS secrets to "used.log"' in refused.stderr
