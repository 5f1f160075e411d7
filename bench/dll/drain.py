"""Reads standard input to its end, a large read every half millisecond.

The benchmark's pipe reader: a reader blocked on an empty pipe is woken by every write,
and that wake-up, paid by the writer, grows with the time between writes, so a reader
like cat(1) makes a slower writer pay more per write than its own work. Reading in
pauses (as a logger that flushes on a timer does) leaves each write its own cost.
"""
import os
import time

while os.read(0, 1 << 20):
    time.sleep(0.0005)
