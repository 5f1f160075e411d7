// zhid from C# through bindings/csharp/Zhid.cs: the library's console lines taken as an
// event, the listing, the demo keypad (7A10:0001) opened by its identifiers, feature
// report 2 sent and read back, an output report that the keypad loops back read with a
// timeout, a failed open as an exception, and a watch of the demo devices as events.
using System;
using System.Collections.Generic;
using System.Threading;
// [readme csharp]
using Zhid;

// [readme end]
static class HidExample
{
    static void Main()
    {
        // [readme csharp]
        var log = new List<string>();                // the library's own console lines
        HidLibrary.ConsoleLine += (sender, e) => log.Add(e.Text);

        foreach (HidInfo info in HidLibrary.List())
            Console.WriteLine($"{info.VendorId:X4}:{info.ProductId:X4} {info.DeviceName}");

        using (var keypad = HidDevice.Open(0x7A10, 0x0001, 0x0001, 0xFF00))
        {
            keypad.SendFeature(new byte[] { 1, 2, 3, 4, 5, 6, 7 });   // behind report ID 2
            Console.WriteLine("feature " + BitConverter.ToString(keypad.ReadFeature()));
            keypad.Write(new byte[] { 2, 10, 20, 30, 40, 50, 60, 70 });
            byte[] report = keypad.Read(8, 500);                     // null: nothing within 500 ms
            Console.WriteLine(report == null ? "no input report" : "input " + BitConverter.ToString(report));
            Console.WriteLine(keypad.Read(8, 100) == null ? "then nothing within 100 ms" : "more");
        }

        try
        {
            HidDevice.Open(0x7A10, 0x0009, 0x0001, 0xFF00);
        }
        catch (HidException e)
        {
            Console.WriteLine($"error {e.Code:X8}: {e.Message}");
        }

        // Arrivals (and removals) as events, raised on a thread of the library's.
        using (var arrived = new CountdownEvent(2))
        using (var watcher = new HidWatcher(vendorId: 0x7A10))
        {
            watcher.Arrived += (sender, e) => { Console.WriteLine("+ " + e.Path); arrived.Signal(); };
            watcher.Start(presentFirst: true);
            arrived.Wait();
        }
        Console.WriteLine($"{log.Count} console lines, the last: {log[log.Count - 1]}");
        // [readme end]
    }
}
