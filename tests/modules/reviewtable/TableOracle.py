"""Checks a table CSV of the table page against figures computed here from the recording's RR values and AFib
episodes (as the saved session holds them), by the textbook definitions: hourly bins from the first full hour after the
start, the Day period of every day together, and the whole recording. Multiday tables (RR values only, heart rate
averaged over 10 s) are what this checks.

usage: TableOracle.py table.csv rr.txt af.txt sampling_rate start_seconds_of_day duration_ms
rr.txt: "position value" per RR value (positions in samples); af.txt: "start end" per AFib episode.
Prints the number of rows checked; exits non-zero with the first difference."""

import csv
import math
import statistics
import sys

table, rr_path, af_path = sys.argv[1:4]
fs = float(sys.argv[4])
start_of_day = int(sys.argv[5]) * 1000
duration = int(sys.argv[6])
DAY = 86400000

rows = list(csv.reader(open(table, newline=''), delimiter=';'))
head = rows[0]
assert head[:2] == ['Time', 'Analyzed Time'], head
assert head[-1] == '', 'every line ends with the delimiter'
for r in rows:
    assert len(r) == len(head), r
by_label = {r[0]: dict(zip(head, r)) for r in rows[1:]}

beats = []
for line in open(rr_path):
    position, value = line.split()
    beats.append((int(float(position) / fs * 1000), int(value)))
beats.sort()
episodes = [tuple(map(float, line.split())) for line in open(af_path) if line.strip()]

# Heart rate averaged over the last 10 s of RR values (above 0), once four are in the window.
hr = []
window = []
for time, value in beats:
    if value <= 0:
        hr.append(-1)
        continue
    window.append((time, value))
    mean = sum(v for _, v in window) / len(window)
    hr.append(-1 if len(window) < 4 else int(math.floor(60000 / mean + 0.5)))
    # A value leaves the window after the beat that finds it more than 10 s old.
    while window and time - window[0][0] > 10000:
        window.pop(0)


def clock(ms):
    s = (start_of_day + ms) // 1000 % 86400
    return '%02d:%02d:%02d' % (s // 3600, s // 60 % 60, s % 60)


def figures(selected):
    rr = [v for _, v in selected['rr'] if v > 0]
    rates = [h for h in selected['hr'] if h > 0]
    out = {}
    if rr:
        out['RR Min'], out['RR Max'] = min(rr), max(v for _, v in selected['rr'])
        out['RR Average'] = int(math.floor(sum(rr) / len(rr) + 0.5))
        out['RR StDev'] = statistics.stdev(rr) if len(rr) > 1 else None
    if rates:
        out['HR Min'], out['HR Max'] = min(rates), max(selected['hr'])
        out['HR Average'] = int(math.floor(sum(rates) / len(rates) + 0.5))
        out['HR StDev'] = statistics.stdev(rates) if len(rates) > 1 else None
    return out


def select(intervals):
    chosen = {'rr': [], 'hr': []}
    for (time, value), rate in zip(beats, hr):
        if any(a <= time <= b for a, b in intervals):
            chosen['rr'].append((time, value))
            chosen['hr'].append(rate)
    return chosen


def burden(intervals):
    covered = total = 0.0
    for a, b in intervals:
        a1, b1 = a / 1000 * fs, b / 1000 * fs
        total += (b - a) / 1000 * fs + 1
        for s, e in episodes:
            lo, hi = max(a1, s), min(b1, e)
            if lo <= hi:
                covered += hi - lo + 1
    return covered / total * 100 if covered else 0.0


def compare(label, intervals, episodes_counted):
    row = by_label.get(label)
    assert row is not None, 'no row ' + label + ' in ' + str(list(by_label))
    expected = figures(select(intervals))
    for column in ('RR Min', 'RR Max', 'RR Average', 'HR Min', 'HR Max', 'HR Average'):
        want = expected.get(column)
        got = row[column]
        assert (got == '-' and want in (None, 0)) or got == str(want), (label, column, got, want)
    for column in ('RR StDev', 'HR StDev'):
        want = expected.get(column)
        got = row[column]
        assert (got == '-' and want is None) or abs(float(got) - want) < 0.006, (label, column, got, want)
    if episodes_counted:
        count, share = row['AFib'].split(' ') if row['AFib'] != '-' else ('0', '(0.00%)')
        assert int(count) == episodes_counted, (label, row['AFib'], episodes_counted)
        assert abs(float(share.strip('()%')) - burden(intervals)) < 0.006, (label, row['AFib'], burden(intervals))


checked = 0
# Hourly bins: the first ends before the first full hour after the start, the last at the end.
first = (3600000 - start_of_day % 3600000) % 3600000 or 3600000
bounds = [0] + list(range(first, duration, 3600000))
for i, b in enumerate(bounds):
    end = bounds[i + 1] - 1 if i + 1 < len(bounds) else duration
    day = lambda t: '' if duration <= DAY else 'D%d ' % (t // DAY + 1)
    mark_end = day(end) if day(end) != day(b) else ''
    label = day(b) + clock(b) + ' - ' + mark_end + clock(end)
    touching = [e for e in episodes if e[0] / fs * 1000 <= end and e[1] / fs * 1000 >= b]
    compare(label, [(b, end)], len(touching))
    checked += 1

# The Day period (08:00:00 - 20:00:00) of every day.
day_intervals = []
k = -1
while True:
    s = k * DAY + 8 * 3600000 - start_of_day
    if s > duration:
        break
    a, e = max(s, 0), min(s + 12 * 3600000, duration)
    if a < e:
        day_intervals.append((a, e))
    k += 1
compare('All Days: 08:00:00 - 20:00:00', day_intervals, 0)
compare('Entire Recording', [(0, duration)], len(episodes))
checked += 2
print(checked)
