{ Ringpuffer fuer Messwerte einer seriellen Waage.
  Geschrieben fuer den Kassenplatz, Stand 2004. }
unit ScaleBuf;

interface

uses
  SysUtils, Classes;

const
  BufSize = 64;
  CR = #13; LF = #$0A;
  Tara: Double = 0.0;

type
  EScaleError = class(Exception);
  TScaleBuffer = class;
  TScaleClass = class of TScaleBuffer;

  TReading = packed record
    Stamp: TDateTime;
    case Stable: Boolean of
      True: (Grams: Integer);
      False: (Raw: array[0..3] of Byte);
  end;

  TScaleBuffer = class(TObject)
  private
    FItems: array[0..BufSize - 1] of TReading;
    FHead, FCount: Integer;
    function GetItem(Index: Integer): TReading;
  protected
    procedure Overflow; virtual;
  public
    constructor Create;
    procedure Push(const R: TReading);
    property Count: Integer read FCount;
    property Items[Index: Integer]: TReading read GetItem; default;
  end;

implementation

constructor TScaleBuffer.Create;
begin
  inherited Create;
  FHead := 0; FCount := 0;
end;

function TScaleBuffer.GetItem(Index: Integer): TReading;
begin
  if (Index < 0) or (Index >= FCount) then
    raise EScaleError.CreateFmt('Index %d ausserhalb', [Index]) at @TScaleBuffer.GetItem;
  Result := FItems[(FHead + Index) mod BufSize];
end;

procedure TScaleBuffer.Overflow;
begin
  (* alte Werte werden still verworfen *)
end;

procedure TScaleBuffer.Push(const R: TReading);
var
  I: Integer;
begin
  I := (FHead + FCount) mod BufSize;
  FItems[I] := R;
  if FCount < BufSize then
    Inc(FCount)
  else
  begin
    FHead := (FHead + 1) mod BufSize;
    Overflow;
  end;
end;

function Checksum(P: PByte; N: Integer): Byte; assembler;
asm
        XOR     AL, AL      // Summe
@@1:    ADD     AL, [EDX]
        INC     EDX
        LOOP    @@1
end;

procedure Dump(B: TScaleBuffer);
var
  I: Integer;
begin
  try
    for I := 0 to B.Count - 1 do
      Writeln(Format('%3d: %8.2f g', [I, B[I].Grams / 1.0E0]));
  except
    on E: Exception do
      Writeln('Fehler: ', E.Message, ' ''unerwartet''');
  end;
  repeat
    Dec(I);
  until I <= 0;
end;

initialization
  Tara := 0;
finalization
end.
