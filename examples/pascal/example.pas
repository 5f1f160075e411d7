{ zhid from Free Pascal or Delphi through bindings/pascal/zhid.pas: the library's
  console lines taken by a handler, the listing, the demo keypad (7A10:0001) opened by
  its identifiers, feature report 2 sent and read back, an output report that the keypad
  loops back read with a timeout, a failed open as an exception, and a watch of the demo
  devices as events. }
program example;

{$ifdef FPC}
  {$mode delphi}
{$endif}
{$apptype console}

// [readme pascal]
uses
  SysUtils, Windows, zhid;

type
  THost = class
    Lines: Integer;
    Last: UTF8String;
    Arrivals: Integer;
    Arrived: THandle;
    procedure ConsoleLine(const Line: UTF8String);
    procedure Arrival(Sender: TZHidWatcher; const Info: TZHidInfo; const Path: UTF8String);
  end;

procedure THost.ConsoleLine(const Line: UTF8String);
begin
  Inc(Lines);
  Last := Line;
end;

{ Called on a thread of the library's. }
procedure THost.Arrival(Sender: TZHidWatcher; const Info: TZHidInfo; const Path: UTF8String);
begin
  WriteLn('+ ', Path);
  if InterlockedIncrement(Arrivals) = 2 then
    SetEvent(Arrived);
end;

function Hex(const Data: TBytes): string;
var
  i: Integer;
begin
  Result := '';
  for i := 0 to High(Data) do
    Result := Result + ' ' + IntToHex(Data[i], 2);
end;

var
  host: THost;
  info: TZHidInfo;
  keypad: TZHidDevice;
  report: TBytes;
  watcher: TZHidWatcher;
begin
  host := THost.Create;
  ZHidSetConsoleHandler(host.ConsoleLine);   // the library's own console lines

  for info in ZHidList do
    WriteLn(IntToHex(info.vendorID, 4), ':', IntToHex(info.productID, 4), ' ', PAnsiChar(@info.deviceName[0]));

  keypad := TZHidDevice.Create($7A10, $0001, $0001, $FF00);
  try
    keypad.SendFeature([1, 2, 3, 4, 5, 6, 7]);   // behind report ID 2
    WriteLn('feature', Hex(keypad.ReadFeature));
    keypad.Write([2, 10, 20, 30, 40, 50, 60, 70]);
    if keypad.TryRead(8, 500, report) then       // False: nothing within 500 ms
      WriteLn('input', Hex(report));
    if not keypad.TryRead(8, 100, report) then
      WriteLn('then nothing within 100 ms');
  finally
    keypad.Free;
  end;

  try
    TZHidDevice.Create($7A10, $0009, $0001, $FF00);
  except
    on E: EZHidError do
      WriteLn('error ', IntToHex(E.Code, 8), ': ', E.Message);
  end;

  host.Arrived := CreateEvent(nil, True, False, nil);
  watcher := TZHidWatcher.Create($7A10);
  watcher.OnArrival := host.Arrival;
  watcher.Start(True);                         // the present ones first, as arrivals
  WaitForSingleObject(host.Arrived, INFINITE);
  watcher.Free;
  WriteLn(host.Lines, ' console lines, the last: ', host.Last);
end.
// [readme end]
