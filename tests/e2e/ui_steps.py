"""Steps a user takes through the real program's pages, shared by the end-to-end tests: finding
and filling controls, signing up and in on the profile page, turning on data sync, planting a
garden and adding flowers. Each step raises AssertionError when the program does not follow."""

import pyatspi

from melliwax_atspi import click, find, gone, named, showing
from melliwax_e2e import wait_until


def one(app, name, role, timeout=20):
    """The one control on show with exactly this name and role, waiting for it to appear."""
    found = wait_until(lambda: showing(app, name, role) or None, timeout=timeout)
    if not found or len(found) != 1:
        raise AssertionError(f"expected one {name!r}, found {len(found or [])}")
    return found[0]


def type_into(app, name, text, role=pyatspi.ROLE_TEXT):
    one(app, name, role).queryEditableText().setTextContents(text)


def on_page(app, name, role=None, timeout=20):
    """A control of the page with exactly this name, also where it is scrolled out of view."""
    found = wait_until(lambda: [node for node in named(app, name, role, pyatspi.STATE_VISIBLE) if node.name == name],
                       timeout=timeout)
    if not found:
        raise AssertionError(f"no {name!r} on the page")
    return found[0]


def expect(app, text, role=None, timeout=20, why=None):
    """Waits until a control on show has `text` in its name."""
    if find(app, text, role, timeout=timeout) is None:
        raise AssertionError(why or f"{text!r} did not appear")


def open_profile(app):
    click(one(app, "Profile", pyatspi.ROLE_PUSH_BUTTON))


def sign_up(app, name, email, password):
    """From the signed-out profile page: registers the account. The server wants the address
    confirmed, so the sign-in page comes back with a note."""
    click(showing(app, "Sign In / Sign Up", pyatspi.ROLE_PUSH_BUTTON)[0])
    click(one(app, "No account yet? Sign up", pyatspi.ROLE_PUSH_BUTTON))
    type_into(app, "Display Name", name)
    type_into(app, "Email", email)
    type_into(app, "Password", password, pyatspi.ROLE_PASSWORD_TEXT)
    type_into(app, "Confirm Password", password, pyatspi.ROLE_PASSWORD_TEXT)
    click(one(app, "Sign Up", pyatspi.ROLE_PUSH_BUTTON))
    expect(app, "Registered. Please confirm your email, then sign in.",
           why="the user is told to confirm the address")


def sign_in_with_code(app, backend, email):
    """On the sign-in page: asks for a code by mail and signs in with the one the server sent.
    A server sends one mail a minute to an address, so its clock moves past that first."""
    backend.advance_clock(61)
    click(one(app, "Sign in with email code", pyatspi.ROLE_PUSH_BUTTON))
    type_into(app, "Email", email)
    click(one(app, "Send Code", pyatspi.ROLE_PUSH_BUTTON))
    expect(app, "Verification Code", pyatspi.ROLE_TEXT, why="the code field appears")
    code = wait_until(lambda: backend.last_code(email), timeout=20)
    if not code:
        raise AssertionError("the server mailed no code")
    type_into(app, "Verification Code", code)
    click(one(app, "Sign In", pyatspi.ROLE_PUSH_BUTTON))


def sign_in_with_password(app, email, password):
    """From the signed-out profile page: signs in to an account with its password."""
    click(showing(app, "Sign In / Sign Up", pyatspi.ROLE_PUSH_BUTTON)[0])
    type_into(app, "Email", email)
    type_into(app, "Password", password, pyatspi.ROLE_PASSWORD_TEXT)
    click(one(app, "Sign In", pyatspi.ROLE_PUSH_BUTTON))


def turn_on_sync(app, timeout=120):
    """On the signed-in profile page: flips "Data sync" on, confirms the question and waits for
    the first sync (the progress ring beside the switch goes once the account's data is in)."""
    switch = on_page(app, "Data sync", pyatspi.ROLE_TOGGLE_BUTTON, timeout=30)
    if switch.getState().contains(pyatspi.STATE_CHECKED):
        raise AssertionError("data sync was on already")
    click(switch)
    expect(app, "Turn on data sync?", why="turning sync on asks first")
    click(one(app, "Turn on", pyatspi.ROLE_PUSH_BUTTON))
    # The answer is taken before the dialog fades: once it is gone, sync has been asked to start.
    if not gone(app, "Turn on data sync?", timeout=20):
        raise AssertionError("the question stays on show")
    if not wait_until(lambda: on_page(app, "Data sync", pyatspi.ROLE_TOGGLE_BUTTON).getState().contains(
            pyatspi.STATE_CHECKED), timeout=20):
        raise AssertionError("the switch did not stay on")
    if not wait_until(lambda: not named(app, "Syncing…", state=pyatspi.STATE_VISIBLE), timeout=timeout):
        raise AssertionError("the first sync did not end")


def plant_garden(app, name, typed=None):
    """From anywhere in the shell: plants a garden named `name` (typed as `typed` when given) on
    the garden page and opens its own page."""
    click(one(app, "Garden", pyatspi.ROLE_PUSH_BUTTON))
    click(one(app, "Plant New Garden", pyatspi.ROLE_PUSH_BUTTON))
    type_into(app, "Garden Name", name if typed is None else typed)
    click(one(app, "Save", pyatspi.ROLE_PUSH_BUTTON))
    click(one(app, name, pyatspi.ROLE_PUSH_BUTTON))
    expect(app, "0 Flowers Planted", why="the garden's own page opens")


def add_flower(app, title):
    """On a garden's page: adds a flower planned for today."""
    click(one(app, "Add Flower", pyatspi.ROLE_PUSH_BUTTON))
    type_into(app, "Flower / Task", title)
    expect(app, "Date: Today", pyatspi.ROLE_PUSH_BUTTON, why="a new flower is planned for today")
    click(one(app, "Save", pyatspi.ROLE_PUSH_BUTTON))
    expect(app, "Start focus: " + title, pyatspi.ROLE_PUSH_BUTTON, why="the flower is listed")
