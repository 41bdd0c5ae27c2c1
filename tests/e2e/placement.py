# SPDX-License-Identifier: MIT
"""Where a printed report lies on its sheet, against the same report written
by render: the job's page size, the scale of its words and their offset.

placement.py JOB RENDERED                       prints "W H scale dx dy"
placement.py JOB RENDERED W H DX DY             checks them: the page is W x H
    points, every word is as wide as render's (scale 1) and lies DY points
    further down, and the addressee's line, which starts at the printable
    area's left edge, DX points further right (the title is centred and the
    amounts end at the right edge, which move with the printable width);
    exits 1, saying what differs, if not.
"""
import re
import subprocess
import sys

# Words of the invoice that stand apart on the page: the addressee's line
# (first, at the left edge), the title and the totals' labels.
WORDS = ("Mr", "Invoice", "Total:", "Subtotal:")


def page_size(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    match = re.search(r"^Page size: +([0-9.]+) x ([0-9.]+) pts", info, re.M)
    return float(match.group(1)), float(match.group(2))


def boxes(pdf):
    """The first box of each word of WORDS: (xMin, yMin, xMax, yMax)."""
    text = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"], capture_output=True,
                          text=True, check=True).stdout
    found = {}
    for match in re.finditer(r'xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>',
                             text):
        word = match.group(5)
        if word in WORDS and word not in found:
            found[word] = tuple(float(match.group(i)) for i in range(1, 5))
    return found


def measure(job, rendered):
    width, height = page_size(job)
    printed, drawn = boxes(job), boxes(rendered)
    words = [w for w in WORDS if w in printed and w in drawn]
    if WORDS[0] not in words:
        raise SystemExit("%s is not in both files" % WORDS[0])
    scales = [(printed[w][2] - printed[w][0]) / (drawn[w][2] - drawn[w][0]) for w in words]
    dx = [printed[w][0] - drawn[w][0] for w in words]
    dy = [printed[w][1] - drawn[w][1] for w in words]
    return width, height, words, scales, dx, dy


def main(argv):
    width, height, words, scales, dx, dy = measure(argv[1], argv[2])
    if len(argv) == 3:
        print("%.2f %.2f %.4f %.2f %.2f" % (width, height, min(scales), dx[0], dy[0]))
        return 0
    want_w, want_h, want_dx, want_dy = (float(v) for v in argv[3:7])
    faults = []
    if abs(width - want_w) > 0.5 or abs(height - want_h) > 0.5:
        faults.append("page %.2f x %.2f pts, not %.2f x %.2f" % (width, height, want_w, want_h))
    for word, scale, x, y in zip(words, scales, dx, dy):
        if abs(scale - 1) > 0.002:
            faults.append("%s scaled by %.4f" % (word, scale))
        if abs(y - want_dy) > 0.1 or (word == WORDS[0] and abs(x - want_dx) > 0.1):
            faults.append("%s moved by %.2f, %.2f pts, not %.2f, %.2f" % (word, x, y, want_dx, want_dy))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
