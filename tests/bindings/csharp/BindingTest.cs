// The C# binding against the standard devices: the calls of reference.c through the
// layer of Zhid.cs, printing the very same lines, then what only the layer has
// (ownership, exceptions, events and their threads), whose lines are in extras.txt.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using Zhid;

static class BindingTest
{
    static readonly Stream stdout = Console.OpenStandardOutput();

    // Whole lines as the C host writes them: its bytes, CR LF, straight to the handle, so
    // that they keep their order with the library's own lines.
    static void Say(string line) { Write(Encoding.UTF8.GetBytes(line + "\r\n")); }

    static void SayLatin1(string line)
    {
        var bytes = new byte[line.Length + 2];
        for (int i = 0; i < line.Length; ++i)
            bytes[i] = (byte)line[i];
        bytes[line.Length] = 13;
        bytes[line.Length + 1] = 10;
        Write(bytes);
    }

    static void Write(byte[] bytes)
    {
        stdout.Write(bytes, 0, bytes.Length);
        stdout.Flush();
    }

    static string Hex(string label, byte[] data, int count)
    {
        var text = new StringBuilder(label);
        for (int i = 0; i < count; ++i)
            text.Append(' ').Append(data[i].ToString("x2"));
        return text.ToString();
    }

    static string Hex(string label, byte[] data) { return Hex(label, data, data.Length); }

    static void Error(string what, HidException e) { Say(what + ": error " + e.Code.ToString("x8") + " " + e.Message); }

    static void Layout(string label, HidLayout l)
    {
        Say(label + " " + l.Usage.ToString("x4") + ":" + l.UsagePage.ToString("x4") + " in " + l.InputReportByteLength +
            " out " + l.OutputReportByteLength + " feature " + l.FeatureReportByteLength + " caps " + l.InputValueCaps +
            " " + l.InputButtonCaps + " " + l.OutputValueCaps + " " + l.OutputButtonCaps + " " + l.FeatureValueCaps +
            " " + l.FeatureButtonCaps);
        Say(Hex("  input ids", l.InputReportIds));
        Say(Hex("  output ids", l.OutputReportIds));
        Say(Hex("  feature ids", l.FeatureReportIds));
    }

    static string Quoted(string label, string[] texts)
    {
        var line = new StringBuilder(label);
        foreach (var t in texts)
            line.Append(" \"").Append(t).Append('"');
        return line.ToString();
    }

    static IReadOnlyList<HidInfo> records;

    static string PathOf(ushort productId)
    {
        foreach (var r in records)
            if (r.VendorId == 0x7A01 && r.ProductId == productId)
                return r.DevicePath;
        return "";
    }

    static byte[] Run(int first, int count)
    {
        var data = new byte[count];
        for (int i = 0; i < count; ++i)
            data[i] = (byte)(first + i);
        return data;
    }

    static void Listing()
    {
        Say("sizes " + Marshal.SizeOf<ZhidNative.ZHidInfo>() + " " + Marshal.SizeOf<ZhidNative.ZHidLayout>() + " " +
            Marshal.SizeOf<ZhidNative.ZHidWatchFilter>());
        Say("version " + HidLibrary.Version + " " + HidLibrary.VersionString);
        records = HidLibrary.List();  // counts, then lists: the C host's two walks
        Say("listed " + (records.Count > 0 ? 1 : 0));
        foreach (var r in records)
        {
            if (r.VendorId != 0x7A01)
                continue;
            SayLatin1("record " + r.VendorId.ToString("x4") + ":" + r.ProductId.ToString("x4") + " " +
                      r.VersionNumber.ToString("x4") + " " + r.Usage.ToString("x4") + ":" + r.UsagePage.ToString("x4") +
                      " " + r.FeatureReportByteLength + " " + r.DevicePath + " \"" + r.DeviceName + "\"");
        }
    }

    static string[] PathStrings(string path)
    {
        return new[] { HidLibrary.GetString(path, HidString.Manufacturer), HidLibrary.GetString(path, HidString.Product),
                       HidLibrary.GetString(path, HidString.SerialNumber) };
    }

    static void Paths()
    {
        Say(Quoted("path strings", PathStrings(PathOf(0x0001))));
        Say(Quoted("path strings", PathStrings(PathOf(0x0003))));
        Layout("path layout", HidLibrary.GetLayout(PathOf(0x0001)));
        try
        {
            HidLibrary.GetString(PathOf(0x0001), (HidString)9);
        }
        catch (HidException e)
        {
            Error("string 9", e);
        }
    }

    static void Numbered()
    {
        using (var device = HidDevice.Open(0x7A01, 0x0001, 0x0001, 0xFF00))
        {
            Say(Quoted("device strings", new[] { device.Manufacturer, device.Product, device.SerialNumber }));
            Layout("device layout", device.GetLayout());
            device.SendFeature(Run(1, 7));
            Say(Hex("feature", device.ReadFeature()));
            try
            {
                device.SendFeature(Run(1, 8));
            }
            catch (HidException e)
            {
                Error("feature of 8", e);
            }

            var report = Run(0x10, 8);
            report[0] = 2;
            Say("written " + device.Write(report));
            Say(Hex("read", device.Read(8)));
            Say("timed read " + (device.Read(8, 50) == null ? 0 : 1));

            report = Run(0x50, 8);
            report[0] = 2;
            int written;
            Say("timed write " + (device.TryWrite(report, Timeout.Infinite, out written) ? 1 : 0) + " " + written);
            Say(Hex("read back", device.Read(8)));
            Say("timed write by ID " + (device.TryWriteByReportId(2, Run(0x60, 7), 1000, out written) ? 1 : 0) + " " + written);
            Say(Hex("read back", device.Read(8)));

            device.SendOutputReport(2, Run(0x20, 7));
            Say(Hex("input", device.ReadInputReport(2, 8)));
            var buffer = new byte[8];
            int count;
            if (device.TryRead(buffer, Timeout.Infinite, out count))
                Say(Hex("looped back", buffer, count));

            Say("written by ID " + device.WriteByReportId(2, Run(0x30, 7)));
            int read;
            var payload = device.ReadByReportId(2, 7, out read);
            Say("read by ID " + read);
            Say(Hex("  payload", payload));
            device.WriteByPackage(2, Run(0x40, 14), 7);
            Say(Hex("packages", device.ReadByPackage(2, 7, 2)));
            Say("present " + (device.IsPresent ? 1 : 0));
        }
    }

    static bool Same(byte[] a, byte[] b)
    {
        if (a.Length != b.Length)
            return false;
        for (int i = 0; i < a.Length; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    static void Reports()
    {
        const HidReportType feature = HidReportType.Feature;
        const ushort any = HidReports.AnyCollection;
        using (var device = HidDevice.Open(0x7A01, 0x0001, 0x0001, 0xFF00))
        {
            var descriptor = device.GetReportDescriptor();
            Say(Hex("descriptor", descriptor));
            Say("path descriptor " + (Same(descriptor, HidLibrary.GetReportDescriptor(PathOf(0x0001))) ? "the same" : "differs"));
            foreach (var r in device.GetReports())
                Say("report " + r.type + " " + r.id.ToString("x2") + " length " + r.byteLength + " fields " + r.fieldCount);
            Say("path reports " + HidLibrary.GetReports(PathOf(0x0001)).Length);
            foreach (var f in device.GetReportFields())
                Say("field " + f.reportType + " " + f.reportId.ToString("x2") + " bits " + f.bitOffset + "+" + f.bitSize + "x" +
                    f.reportCount + " flags " + f.flags.ToString("x4") + " usage " + f.usagePage.ToString("x4") + ":" +
                    f.usageMinimum.ToString("x4") + ".." + f.usageMaximum.ToString("x4") + " logical " + f.logicalMinimum +
                    ".." + f.logicalMaximum + " link " + f.linkCollection + " depth " + f.collectionDepth);
            Say("path fields " + HidLibrary.GetReportFields(PathOf(0x0001)).Length);
            Say("feature 2 length " + device.GetReportLength(feature, 2));
            device.SetFeatureReport(2, new byte[] { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77 });
            var got = device.GetFeatureReport(2);
            Say(Hex("feature 2", got));
            Say("usage 11 " + device.GetUsageValue(feature, 0xFF00, any, 0x11, got));
            var report = device.InitializeReport(feature, 2);
            Say(Hex("initialized", report));
            device.SetUsageValue(feature, 0xFF00, any, 0x11, 0x1234, report);
            Say(Hex("usage 11 set", report));
            try
            {
                Say("scaled " + device.GetScaledUsageValue(feature, 0xFF00, any, 0x11, report));
            }
            catch (HidException e)
            {
                Error("scaled", e);
            }
            try
            {
                device.SetScaledUsageValue(feature, 0xFF00, any, 0x11, 5, report);
                Say(Hex("scaled 5 set", report));
            }
            catch (HidException e)
            {
                Error("set scaled", e);
            }
            device.WriteOutputReport(2, new byte[] { 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87 });
            byte id;
            byte[] input;
            if (device.TryReadReport(Timeout.Infinite, out id, out input))
            {
                Say("read report " + id.ToString("x2"));
                Say(Hex("  bytes", input));
            }
        }
        using (var buttons = HidDevice.Open(0x7A01, 0x000B, 0x0001, 0xFF00))
        {
            var report = buttons.InitializeReport(feature, 0x1B);
            buttons.SetUsages(feature, 0x09, any, new ushort[] { 1, 3, 16 }, report);
            Say(Hex("buttons on", report));
            Say("usages " + string.Join(" ", buttons.GetUsages(feature, 0x09, any, report)));
            buttons.UnsetUsages(feature, 0x09, any, new ushort[] { 3 }, report);
            Say(Hex("button 3 off", report));
        }
    }

    static void Others()
    {
        using (var twin = HidDevice.Open(0x7A01, 0x0006, 0x000F, 0xFF42, 33))
            Layout("twin layout", twin.GetLayout());
        using (var device = HidDevice.Find(PathOf(0x0002)))
        {
            var data = new byte[8];
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0x5A;
            device.SendFeature(data);
            Say(Hex("unnumbered feature", device.ReadFeature()));
        }
        using (var device = HidDevice.Open(PathOf(0x0002)))
            Say(Quoted("opened strings", new[] { device.Manufacturer, device.Product, device.SerialNumber }));
        using (var raw = HidLibrary.OpenRaw(PathOf(0x0001)))
        {
            var report = new byte[] { 2, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7 };
            HidLibrary.SendFeatureRaw(raw, report);
            report = new byte[8];
            report[0] = 2;
            HidLibrary.ReadFeatureRaw(raw, report);
            Say(Hex("raw feature", report));
        }
        try
        {
            HidDevice.Open(0x7A01, 0x00FF, 0x0001, 0xFF00);
        }
        catch (HidException e)
        {
            Error("absent", e);
        }
    }

    static void WatchAndSink()
    {
        int main = Thread.CurrentThread.ManagedThreadId;
        var arrived = new ManualResetEventSlim();
        HidWatchEventArgs first = null;
        bool otherThread = false;
        using (var watcher = new HidWatcher(0x7A01, 0x0002))
        {
            watcher.Arrived += (sender, e) =>
            {
                if (first != null)
                    return;
                first = e;
                otherThread = Thread.CurrentThread.ManagedThreadId != main;
                arrived.Set();
            };
            watcher.Start(true);
            arrived.Wait();
            Say("arrival " + first.Info.VendorId.ToString("x4") + ":" + first.Info.ProductId.ToString("x4") + " " +
                first.Path + " " + (otherThread ? "on a library thread" : "on the caller's thread"));
            watcher.Dispose();
            Say("unwatched " + (watcher.Failure == null ? 1 : 0));
        }

        EventHandler<HidConsoleLineEventArgs> sink = (sender, e) => Say("sink: " + e.Text);
        HidLibrary.ConsoleLine += sink;
        HidDevice absent;
        HidDevice.TryOpen(0x7A01, 0x00FF, 0x0001, 0xFF00, out absent);
        HidLibrary.ConsoleLine -= sink;
    }

    static void Background()
    {
        using (var device = HidDevice.Open(0x7A01, 0x0001, 0x0001, 0xFF00))
        {
            Say("input buffers " + device.InputBufferCount);
            device.InputBufferCount = 16;
            Say("input buffers " + device.InputBufferCount);
            try
            {
                device.InputBufferCount = 0;
            }
            catch (HidException e)
            {
                Error("input buffers 0", e);
                Say("platform code " + e.PlatformCode.ToString("x8"));
            }
            int main = Thread.CurrentThread.ManagedThreadId;
            var received = new ManualResetEventSlim();
            var reports = new List<byte[]>();
            bool otherThread = false;
            device.InputReport += (sender, e) =>
            {
                if (reports.Count >= 2)
                    return;
                reports.Add(e.Report);
                otherThread = Thread.CurrentThread.ManagedThreadId != main;
                if (reports.Count == 2)
                    received.Set();
            };
            device.StartReading();
            Say("reading 1");
            try
            {
                device.StartReading();
            }
            catch (HidException e)
            {
                Error("reading twice", e);
            }
            try
            {
                int count;
                device.TryRead(new byte[8], 0, out count);
            }
            catch (HidException e)
            {
                Error("read beside the reading", e);
            }
            for (int i = 0; i < 2; ++i)
            {
                var report = new byte[8];
                report[0] = 2;
                for (int j = 1; j < 8; ++j)
                    report[j] = (byte)(0x70 + i);
                device.Write(report);
            }
            received.Wait();
            device.StopReading();
            Say("stopped 1");
            foreach (var r in reports)
                Say(Hex("background", r));
            Say(otherThread ? "on a library thread" : "on the caller's thread");
        }
    }

    // Background reading that ends by itself: the device is removed while it reads, by the
    // vhid tool in ZHID_VHID, as reference.c does it. The events are noted in order.
    static int RemoveDevice(string tag)
    {
        var tool = Environment.GetEnvironmentVariable("ZHID_VHID");
        if (string.IsNullOrEmpty(tool))
            return -1;
        using (var process = Process.Start(new ProcessStartInfo(tool, "remove " + tag) { UseShellExecute = false }))
        {
            process.WaitForExit();
            return process.ExitCode;
        }
    }

    static void RemovedWhileReading()
    {
        using (var device = HidDevice.Open(0x7A01, 0x0007, 0x0001, 0xFF00))
        {
            var received = new ManualResetEventSlim();
            var ended = new ManualResetEventSlim();
            var reports = new List<byte[]>();
            var calls = new StringBuilder();
            HidException end = null;
            device.InputReport += (sender, e) =>
            {
                calls.Append('r');
                if (reports.Count >= 2)
                    return;
                reports.Add(e.Report);
                if (reports.Count == 2)
                    received.Set();
            };
            device.ReadingEnded += (sender, e) =>
            {
                calls.Append('e');
                end = e.Error;
                ended.Set();
            };
            device.StartReading();
            Say("reading until removed 1");
            var report = new byte[9];
            for (int i = 0; i < 2; ++i)
            {
                report[0] = 3;
                for (int j = 1; j < 9; ++j)
                    report[j] = (byte)(0x90 + i);
                device.Write(report);
            }
            received.Wait();
            Say("removed " + RemoveDevice("removal"));
            // Bounded only so that a reading that never ends shows as a line of its own.
            if (!ended.Wait(20000))
                Say("the reading did not end");
            device.StopReading();
            Say("stopped 1");
            foreach (var r in reports)
                Say(Hex("before the removal", r));
            Say("calls " + calls);
            if (end != null)
                Error("reading ended", end);
            try
            {
                device.Write(report);
            }
            catch (HidException e)
            {
                Error("write after the end", e);
            }
        }
    }

    // What the C host has no counterpart of. The library's lines go to a list meanwhile.
    static readonly List<string> lines = new List<string>();
    static readonly List<int> lineThreads = new List<int>();

    static void OnLine(object sender, HidConsoleLineEventArgs e)
    {
        lock (lines)
        {
            lines.Add(e.Text);
            lineThreads.Add(Thread.CurrentThread.ManagedThreadId);
        }
    }

    static string Taken()
    {
        lock (lines)
        {
            var taken = lines.Count + " lines" + (lines.Count > 0 ? " " + string.Join(" | ", lines) : "");
            lines.Clear();
            lineThreads.Clear();
            return taken;
        }
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static void Abandon() { HidDevice.Open(0x7A01, 0x0001, 0x0001, 0xFF00); }

    static void Extras(int pointerSize)
    {
        Say(IntPtr.Size == pointerSize ? "pointer size as expected" : "pointer size " + IntPtr.Size + ", expected " + pointerSize);
        HidLibrary.ConsoleLine += OnLine;
        var device = HidDevice.Open(0x7A01, 0x0002, 0x0001, 0xFF00);
        Taken();
        device.Dispose();
        Say("dispose: " + Taken());
        device.Dispose();
        Say("dispose again: " + Taken() + ", disposed " + device.IsDisposed);
        try
        {
            device.ReadFeature();
        }
        catch (ObjectDisposedException e)
        {
            Say("use after dispose: " + e.GetType().Name + " " + e.ObjectName);
        }

        Abandon();
        Taken();
        GC.Collect();
        GC.WaitForPendingFinalizers();
        int main = Thread.CurrentThread.ManagedThreadId;
        bool elsewhere;
        lock (lines)
            elsewhere = lineThreads.Count == 1 && lineThreads[0] != main;
        Say("finalized: " + Taken() + (elsewhere ? " on the finalizer's thread" : ""));

        HidDevice none;
        Say("try open: " + HidDevice.TryOpen(0x7A01, 0x00FF, 0x0001, 0xFF00, out none) + " " + (none == null) + " " +
            HidLibrary.LastErrorCode.ToString("x8"));
        HidDevice direct;
        Say("try open path: " + HidDevice.TryOpen("\\\\?\\hid#none", out direct) + " " + (direct == null));
        Taken();

        using (var numbered = HidDevice.Open(0x7A01, 0x0001, 0x0001, 0xFF00))
        {
            try
            {
                numbered.Read(8, -2);
            }
            catch (ArgumentOutOfRangeException e)
            {
                Say("timeout argument: " + e.GetType().Name + " " + e.ParamName);
            }
            var buffer = new byte[8];
            int count;
            Say("poll: " + numbered.TryRead(buffer, 0, out count) + " " + count);
        }
        Taken();

        // A handler's exception ends its watch; Dispose waits for that call, then Failure has it.
        var called = new ManualResetEventSlim();
        int calls = 0;
        using (var watcher = new HidWatcher(0x7A01))
        {
            watcher.Arrived += (sender, e) =>
            {
                Interlocked.Increment(ref calls);
                called.Set();
                throw new InvalidOperationException("thrown by a handler");
            };
            watcher.Start(true);
            called.Wait();
            watcher.Dispose();
            Say("watch failure: " + watcher.Failure.GetType().Name + " " + watcher.Failure.Message + ", calls " + calls);
            watcher.Dispose();
        }
        // Disposed from inside its own handler: that call is the last.
        var ended = new ManualResetEventSlim();
        var self = new HidWatcher(0x7A01);
        int selfCalls = 0;
        self.Arrived += (sender, e) =>
        {
            Interlocked.Increment(ref selfCalls);
            ((HidWatcher)sender).Dispose();
            ended.Set();
        };
        self.Start(true);
        ended.Wait();
        self.Dispose();
        Say("disposed in its handler: calls " + selfCalls + ", failure " + (self.Failure == null ? "none" : self.Failure.Message));
        try
        {
            self.Start();
        }
        catch (InvalidOperationException e)
        {
            Say("start again: " + e.Message);
        }
        // A handler's exception stops its reading from inside; Dispose stops a reading first.
        using (var reading = HidDevice.Open(0x7A01, 0x0001, 0x0001, 0xFF00))
        {
            Taken();
            var thrown = new ManualResetEventSlim();
            int inputs = 0;
            reading.InputReport += (sender, e) =>
            {
                Interlocked.Increment(ref inputs);
                thrown.Set();
                throw new InvalidOperationException("thrown by an input handler");
            };
            reading.StartReading();
            reading.Write(new byte[] { 2, 1, 2, 3, 4, 5, 6, 7 });
            reading.Write(new byte[] { 2, 1, 2, 3, 4, 5, 6, 7 });
            thrown.Wait();
            reading.StopReading();
            Taken();
            Say("reading failure: " + reading.ReadingFailure.Message + ", calls " + inputs);
            reading.StartReading();
            reading.Dispose();
            Say("disposed while reading: " + Taken() + ", disposed " + reading.IsDisposed);
        }
        HidLibrary.ConsoleLine -= OnLine;
        Say("sink removed: " + Taken());
    }

    static int Main(string[] args)
    {
        Listing();
        Paths();
        Numbered();
        Reports();
        Others();
        WatchAndSink();
        Background();
        RemovedWhileReading();
        Extras(int.Parse(args[0]));
        return 0;
    }
}
