"""What the Device and Site page tests check the same way: an element's text, a wait for a
text to show, the shell's in-page confirmation, and what a phone or keyboard user would meet
on a page (controls under 40 px, a page wider than the screen, a control without a label)."""
import panel_harness as h


def text(driver, css):
    return driver.script("const e = document.querySelector(arguments[0]);"
                         "return e ? e.textContent : null;", css)


def wait_text(driver, what, css, part, seconds=20):
    try:
        return h.wait_for(what, lambda: (lambda t: t if t and part in t else None)(
            text(driver, css)), seconds)
    except AssertionError as e:
        raise AssertionError("%s (%s shows %r, the status line %r)" % (
            e, css, text(driver, css), text(driver, "#status"))) from None


def answer_confirm(driver, ok):
    """Waits for the shell's confirmation, answers it; returns the question it asked."""
    asked = driver.wait_script("the confirmation", """
        const d = document.getElementById('confirm');
        return d && d.open ? document.getElementById('confirm-text').textContent : null;""")
    driver.click("#confirm-ok" if ok else "#confirm-cancel")
    driver.wait_script("the confirmation closed",
                       "return !document.getElementById('confirm').open;")
    return asked


def layout_problems(driver):
    return driver.script("""
        const out = [];
        if (document.documentElement.scrollWidth > innerWidth + 1)
          out.push('page wider than the screen: ' + document.documentElement.scrollWidth);
        for (const e of document.querySelectorAll(
            '.page button, .page input, .page select, .page a[href]')) {
          if (e.closest('[hidden]') || e.offsetParent === null) continue;
          const target = e.type === 'checkbox' ? e.labels[0] : e;
          const r = target.getBoundingClientRect();
          if (r.height < 40) out.push((e.id || e.textContent) + ' is ' + r.height + ' px high');
          if (['INPUT', 'SELECT'].includes(e.tagName) && e.labels.length === 0)
            out.push((e.id || e.name) + ' has no label');
        }
        return out;""")


def status_line(driver):
    """The shell's status line: [its class, its text]."""
    return driver.script("const s = document.getElementById('status');"
                         "return [s.className, s.textContent];")
