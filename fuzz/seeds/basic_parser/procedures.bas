Option Explicit
Function F(n As Long) As Long
  If n < 2 Then F = 1 Else F = n * F(n - 1)
End Function
Sub Main
  Dim i As Long, s As String
  For i = 1 To 5
    s = s & CStr(F(i)) & ","
  Next
  Debug.Print s
End Sub
